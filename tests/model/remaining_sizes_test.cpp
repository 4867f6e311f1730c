/*
 * Checks per-item sizes whose total stops at the largest 64-bit value yet comes back exactly once
 * the sizes shrink, and whose changed items are handed over in batches. Both tests go through
 * `set`, the one call that alters a size.
 */
#include "model/remaining_sizes.h"

#include <gtest/gtest.h>
#include <limits>

namespace vantora {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The sum follows every change exactly, also past what 64 bits hold and back below it.
TEST(RemainingSizes, TheTotalStaysExactAsSizesGoUpAndDown) {
    // Each step builds on the ones before. With the first item at 30 and the third at 0, setting
    // the second to kMax - 30 makes exactly kMax, and one byte less gives kMax - 1. Subtracting
    // from an already capped total would miss these values.
    const struct {
        const char* what;
        std::size_t item;
        std::uint64_t bytes;
        std::uint64_t total;
    } steps[] = {
        {"first item", 0, 100, 100},
        {"second item", 1, 50, 150},
        {"first item lowered", 0, 30, 80},
        {"third item near the limit", 2, kMax - 10, kMax},
        {"second item past the limit", 1, kMax, kMax},
        {"third item back to nothing", 2, 0, kMax},
        {"second item lowered, still over", 1, kMax - 30, kMax},
        {"second item lowered below the limit", 1, kMax - 31, kMax - 1},
        {"first item lowered, back under the limit", 0, 0, kMax - 31},
        {"all gone", 1, 0, 0},
    };
    RemainingSizes sizes(3);
    for (const auto& step : steps) {
        sizes.set(step.item, step.bytes);
        EXPECT_EQ(sizes.at(step.item), step.bytes) << step.what;
        EXPECT_EQ(sizes.total(), step.total) << step.what;
    }
}

TEST(RemainingSizes, ChangesAreTakenOnceEachWithTheLatestSizeInTheOrderFirstSet) {
    RemainingSizes sizes(4);
    EXPECT_TRUE(sizes.takeChanges().empty());
    sizes.set(2, 5);
    sizes.set(0, 1);
    sizes.set(2, 7);
    // Item 2 keeps the place of its first `set` but reports its latest size, 7.
    EXPECT_EQ(sizes.takeChanges(), (std::vector<RemainingSize>{{2, 7}, {0, 1}}));
    EXPECT_TRUE(sizes.takeChanges().empty()) << "taken means gone";
    sizes.set(0, 1);
    EXPECT_EQ(sizes.takeChanges(), (std::vector<RemainingSize>{{0, 1}})) << "set again, even to the same size";
}

} // namespace
} // namespace vantora
