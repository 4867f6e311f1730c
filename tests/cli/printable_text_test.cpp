/*
 * Checks that terminalText keeps printable UTF-8 and turns control characters and stray bytes into
 * visible escapes.
 */
#include "cli/printable_text.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(TerminalText, KeepsUtf8AndEscapesWhatWouldCutSplitOrRestyleALine) {
    using namespace std::string_literals;
    // A backslash is doubled so that a name holding one cannot pass for an escape. The "csi"
    // literal is split because \x9b would otherwise take the following 2 as another hex digit.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"After Effects/25.0", "After Effects/25.0"},
        {"Caf\u00e9 \u65e5\u672c \U0001F600", "Caf\u00e9 \u65e5\u672c \U0001F600"},
        {"cut\0here"s, "cut\\x00here"},
        {"two\nlines\r\tend", "two\\nlines\\x0d\\tend"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\u009b2J"},
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
        {"cut short \xe6\x97", "cut short \\xe6\\x97"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace vantora
