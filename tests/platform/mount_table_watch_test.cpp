/*
 * Compares the mount numbers and paths parsed from fixed table text with expected pairs, then
 * watches a real bind mount come and go. Each query of the watch tells what changed since the
 * query before it, so the order of the queries is part of what the second test checks. Where bind
 * mounts are refused, that test is skipped.
 */
#include "platform/mount_table_watch.h"
#include "support/bind_mount.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::TempHome;

using Mounts = std::vector<std::pair<std::uint64_t, std::string>>;

// In the escape case \040, \011, \012 and \134 become a space, a tab, a newline and a backslash.
// \08 stays because 8 is no octal digit, and \1 because it has too few digits.
TEST(MountTable, ReadsEachMountsIdentityAndPointWithItsEscapesUndone) {
    const struct {
        const char* what;
        std::string table;
        Mounts mounts;
    } cases[] = {
        {"two lines",
         "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
         "36 22 0:5 / /home/a/Library/Caches rw - tmpfs tmpfs rw\n",
         {{22, "/"}, {36, "/home/a/Library/Caches"}}},
        {"spaces, tabs, newlines and backslashes escaped",
         "40 22 0:6 / /media/My\\040Disk\\011x\\012y\\134z rw - vfat /dev/sdb1 rw\n",
         {{40, "/media/My Disk\tx\ny\\z"}}},
        {"a backslash that starts no escape stays", "41 22 0:7 / /a\\08\\1 rw - tmpfs t rw", {{41, "/a\\08\\1"}}},
        {"lines of another shape are passed over", "x 22 0:7 / /a rw\n42 22\n\n43 22 0:8 / /b rw\n", {{43, "/b"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsedMountTable(c.table), c.mounts) << c.what;
}

// Other tests may mount and unmount elsewhere meanwhile: only this mount point is looked for.
TEST(MountTableWatch, NamesAMountAndItsUnmountOnce) {
    TempHome home;
    const std::string target = home.makeDir("target");
    home.makeDir("source");
    MountTableWatch mounts;
    const auto namesTarget = [&] {
        const auto changed = mounts.changedMountPoints();
        return changed.has_value() && std::ranges::find(*changed, target) != changed->end();
    };
    EXPECT_FALSE(namesTarget());
    {
        const testing::BindMount mount(home.at("source"), target);
        if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
        EXPECT_TRUE(namesTarget());
        // The query before this one used up the change, so the mount is not named again although
        // it still stands.
        EXPECT_FALSE(namesTarget());
    }
    EXPECT_TRUE(namesTarget());
}

} // namespace
} // namespace vantora
