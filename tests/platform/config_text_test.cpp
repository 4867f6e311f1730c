/*
 * Checks, with tables of input and expected output, how configuration text is cut into lines and
 * how a quoted value is taken from one line.
 */
#include "platform/config_text.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace vantora {
namespace {

using Lines = std::vector<std::string_view>;

// Next line, line separator and paragraph separator, in UTF-8.
constexpr std::string_view kOtherBreaks = "a\u0085b\u2028c\u2029d";

// A carriage return directly before a line feed belongs to the same break, so "\r\r\n" makes two
// breaks, not three. Empty text has no lines by line feeds but one empty line by the other rule.
TEST(ConfigText, LinesEndAtLineFeedsOrAtEveryBreakThatUnicodeNames) {
    struct Case {
        std::string_view text;
        Lines atLineFeeds;
        Lines atEveryBreak; // after withLineFeeds
    } cases[] = {
        {"", {}, {""}},
        {"a\nb\n", {"a", "b", ""}, {"a", "b", ""}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\rb\r\r\n", {"a\rb\r", ""}, {"a", "b", "", ""}},
        {"a\vb\fc", {"a\vb\fc"}, {"a", "b", "c"}},
        {kOtherBreaks, {kOtherBreaks}, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        Lines atLineFeeds;
        for (const std::string_view line : lineFeedLines(c.text)) atLineFeeds.push_back(line);
        EXPECT_EQ(atLineFeeds, c.atLineFeeds) << testing::PrintToString(c.text);
        // Kept in a variable because the lines are views into this string.
        const std::string withFeeds = withLineFeeds(c.text);
        EXPECT_EQ(linesAtEveryBreak(withFeeds), c.atEveryBreak) << testing::PrintToString(c.text);
    }
}

// The separator is an equals sign with a space on both sides. In `"k" = = "v"` the last piece is
// `= "v"`, which has a quote to lose only at its end.
TEST(ConfigText, AQuotedValueIsTheLastPieceWithoutQuotes) {
    struct Case {
        const char* line;
        std::optional<std::string> expected;
    } cases[] = {
        {R"("Max Size" = "20")", "20"}, {R"("a" = "b" = "c")", "c"},
        {R"("k" = ""x"")", "x"},        {R"("k" = "")", ""},
        {R"("k" = = "v")", "= \"v"},    {R"("k"="v")", std::nullopt},
        {"no separator", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(extractQuotedValue(c.line), c.expected) << c.line;
}

} // namespace
} // namespace vantora
