/*
 * Checks that a run of digits is read from a position in a text without its leading zeros, and
 * that two such runs compare by value. The digits stay text, so length sets no limit.
 */
#include "platform/digit_run.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(DigitRun, ReadsARunAsANumberAndComparesByValueAtAnyLength) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering order;
    } cases[] = {
        {"9", "10", std::strong_ordering::less},
        {"007", "7", std::strong_ordering::equal},
        {"0", "000", std::strong_ordering::equal},
        {"0", "1", std::strong_ordering::less},
        {"99999999999999999999999", "100000000000000000000000", std::strong_ordering::less},
        {"18446744073709551617", "18446744073709551616", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        std::size_t atA = 0;
        std::size_t atB = 0;
        const std::string_view a = c.a;
        const std::string_view b = c.b;
        // Clamped to 64 bits, the last pair, 2^64 + 1 and 2^64, would come out equal.
        EXPECT_EQ(compareDigitRuns(takeDigitRun(a, atA), takeDigitRun(b, atB)), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(atA, a.size()) << c.a;
    }
}

TEST(DigitRun, StopsAtTheFirstCharacterThatIsNoAsciiDigit) {
    const std::string_view text = "0012.5x\xd9\xa3";
    std::size_t at = 0;
    // Leading zeros are dropped but passed over: four characters are taken and "12" is returned.
    EXPECT_EQ(takeDigitRun(text, at), "12");
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(takeDigitRun(text, at), "") << "no digit at the separator";
    EXPECT_EQ(at, 4u);
    at = 7; // an Arabic-Indic digit is not a digit run
    EXPECT_EQ(takeDigitRun(text, at), "");
    EXPECT_EQ(at, 7u);
}

} // namespace
} // namespace vantora
