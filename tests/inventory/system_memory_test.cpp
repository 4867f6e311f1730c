#include "inventory/system_memory.h"
#include "platform/memory_info.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(SystemMemory, FreeIsTotalLessUsedAndNeverBelowZero) {
    constexpr std::uint64_t gib = 1ull << 30;
    struct Case {
        std::uint64_t total;
        std::optional<std::uint64_t> used;
        SystemMemoryInfo expected;
    } cases[] = {
        {16 * gib, 4 * gib, {16 * gib, 4 * gib, 12 * gib}},
        {8 * gib, 8 * gib, {8 * gib, 8 * gib, 0}},
        {8 * gib, 10 * gib, {8 * gib, 10 * gib, 0}},
        {8 * gib, std::nullopt, {8 * gib, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(systemMemoryFrom(c.total, c.used), c.expected) << c.total;
}

TEST(SystemMemory, TheSnapshotAndGigabytesComeFromThePhysicalSize) {
    const SystemMemoryInfo memory = getSystemMemory();
    EXPECT_EQ(memory.totalRAM, physicalMemoryBytes());
    EXPECT_EQ(memory.usedRAM + memory.freeRAM, std::max(memory.totalRAM, memory.usedRAM));
    EXPECT_EQ(std::ldexp(physicalMemoryGB(), 30), static_cast<double>(physicalMemoryBytes()));
}

} // namespace
} // namespace vantora
