/*
 * Checks getSystemMemory, which combines the machine's real physical size with usage figures read
 * from a meminfo file in the folder it is given. Temporary folders stand in for /proc to try
 * chosen contents, and a last test reads the real one.
 */
#include "inventory/cache_records.h"
#include "inventory/system_memory.h"
#include "platform/memory_info.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vantora {
namespace {

TEST(SystemMemory, TakesThePhysicalSizeAndTheFiguresOfMeminfoUnderTheProcFolder) {
    const std::uint64_t total = physicalMemoryBytes();
    ASSERT_GT(total, 0u);
    // One more kB than the machine has: a total of 2048 bytes gives 3 kB, or 3072 bytes in use.
    // The third figure must then stop at 0, since an unsigned subtraction would wrap to a huge
    // number.
    const std::uint64_t beyondTotalKB = total / 1024 + 1;
    struct Case {
        const char* name;
        std::optional<std::string> meminfo; // nothing: no meminfo at all
        SystemMemoryInfo expected;
    };
    // In the first case usage is 300 + 20 + 4 = 324 kB. "Active(anon)" must not be taken for
    // "Active", and MemTotal is ignored in favour of the physical size.
    const Case cases[] = {
        {"active, unevictable and zswap",
         "MemTotal: 1 kB\nActive:    300 kB\nActive(anon): 9 kB\nUnevictable: 20 kB\nZswap: 4 kB\n",
         {total, 324 * 1024, total - 324 * 1024}},
        {"more in use than the physical size",
         "Active: " + std::to_string(beyondTotalKB) + " kB\nUnevictable: 0 kB\n",
         {total, beyondTotalKB * 1024, 0}},
        {"figures missing", "MemTotal: 1 kB\nActive: 300 kB\n", {total, 0, 0}},
        {"not numbers", "Active: many kB\nUnevictable: 0 kB\n", {total, 0, 0}},
        {"no meminfo", std::nullopt, {total, 0, 0}},
    };
    for (const Case& c : cases) {
        testing::TempHome proc;
        if (c.meminfo) proc.writeFile("meminfo", *c.meminfo);
        EXPECT_EQ(getSystemMemory(proc.path()), c.expected) << c.name;
    }

    testing::TempHome proc;
    proc.makeFifo("meminfo"); // never read, so never waited on
    EXPECT_EQ(getSystemMemory(proc.path()), (SystemMemoryInfo{total, 0, 0}));
}

TEST(SystemMemory, ReadsTheSystemsOwnFigures) {
    const SystemMemoryInfo memory = getSystemMemory("/proc");
    EXPECT_EQ(memory.totalRAM, physicalMemoryBytes());
    EXPECT_GT(memory.usedRAM, 0u);
    EXPECT_LT(memory.usedRAM, memory.totalRAM);
}

} // namespace
} // namespace vantora
