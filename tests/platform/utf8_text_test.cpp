/*
 * Runs short byte strings through the UTF-8 check, the reading of a first code point with its
 * numeric test, and the trimming of blanks.
 */
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Some lead bytes narrow the range of the byte after them: E0 80 and F0 80 begin overlong forms,
// ED A0 a surrogate, and F4 90 lies above U+10FFFF, whose own form F4 8F BF BF is still valid. The
// NUL case states its length of 3, since a plain C string would end at the NUL.
TEST(Utf8Text, AcceptsOnlyWellFormedSequences) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ascii", "rss args", true},
        {"two to four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {"nul", std::string("a\0b", 3), true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "ok \xE2\x82", false},
        {"bad continuation", "\xE2\x28\xA1", false},
        {"never a lead byte", "\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.name;
}

// The literal with FF is split in two because the digit 1 would otherwise be read as part of the
// hex escape.
TEST(Utf8Text, TellsWhetherANameStartsWithANumericCharacter) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"25.0", true},
        {"\xD9\xA3", true},         // U+0663 Arabic-Indic digit three
        {"\xC2\xBD", true},         // U+00BD vulgar fraction one half
        {"\xE2\x85\xAB", true},     // U+216B Roman numeral twelve
        {"\xE2\x91\xA0", true},     // U+2460 circled digit one
        {"\xE4\xB8\x80", true},     // U+4E00 ideograph one
        {"\xF0\x9D\x9F\x98", true}, // U+1D7D8 mathematical double-struck zero
        {"a1", false},
        {"\xEF\xBC\xA1", false}, // U+FF21 fullwidth A
        {"\xE4\xB8\x81", false}, // U+4E01, an ideograph without a numeric value
        {"\xFF"
         "1",
         false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Empty text has no first code point, so that is checked before the value is used.
        const auto first = firstCodePoint(c.text);
        EXPECT_EQ(first.has_value() && isNumericCodePoint(*first), c.numeric) << c.text;
    }
    // Only the first four bytes are decoded; the x after them plays no part.
    EXPECT_EQ(firstCodePoint("\xF0\x9D\x9F\x98x"), U'\U0001D7D8');
}

TEST(Utf8Text, TrimsSpacesAndTabsOnly) {
    EXPECT_EQ(trimmedBlanks(" \t a b \t "), "a b");
    // A newline is no blank here, so it stays and also ends the trimming on both sides.
    EXPECT_EQ(trimmedBlanks(" \n "), "\n");
    EXPECT_EQ(trimmedBlanks(" \t "), "");
}

} // namespace
} // namespace vantora
