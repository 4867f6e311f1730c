/*
 * Checks the number, the unit and the two joined by a space for byte counts at the edges where the
 * unit changes.
 */
#include "size_text/cache_size_text.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vantora {
namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024ull * 1024;

// The unit follows the exact count, not the rounded number: one byte under 1 MiB is 1023.999 KB,
// which prints as 1024.0 yet stays in KB. GB takes two decimals: 5,000,000,000 / 1024^3 = 4.657,
// shown as 4.66. Only the largest 64-bit value gets the ≥ sign.
TEST(CacheSizeText, ChoosesTheUnitOnTheExactCountAndMarksASaturatedSum) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t bytes;
        const char* number;
        const char* unit;
    } cases[] = {
        {0, "0", "B"},
        {1023, "1023", "B"},
        {1024, "1.0", "KB"},
        {1127, "1.1", "KB"},
        {kMiB - 1, "1024.0", "KB"},
        {kMiB, "1.0", "MB"},
        {kGiB - 1, "1024.0", "MB"},
        {5'000'000'000, "4.66", "GB"},
        {kLargest - 1, "17179869184.00", "GB"},
        {kLargest, "\u2265 17179869184.00", "GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CacheSizeText::number(c.bytes), c.number) << c.bytes;
        EXPECT_EQ(CacheSizeText::unit(c.bytes), c.unit) << c.bytes;
        EXPECT_EQ(CacheSizeText::description(c.bytes), std::string(c.number) + " " + c.unit) << c.bytes;
    }
}

} // namespace
} // namespace vantora
