/*
 * Builds real trees in a temporary home, plans them, and removes them through a FolderTrail, used
 * directly or by way of testing::clearPlan. Many tests change the disk between planning and
 * removal, so that the plan and the disk disagree, and then check the error reported, what is gone
 * and what must have stayed. The order build, plan, change, clear therefore matters: a change made
 * before planning would simply be planned. Descriptor limits and step hooks are set after
 * planning, so that they act on the clear alone.
 */
#include "cleanup/folder_trail.h"
#include "descriptor_check.h"
#include "plan_clearing.h"
#include "step_hook_scope.h"
#include "support/bind_mount.h"
#include "support/btrfs_mount.h"
#include "support/descriptor_limit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using namespace std::string_literals;
using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

// Does not follow links, so a dangling link still counts as existing. An entry that cannot be
// examined for another reason, such as permissions, also counts as existing, because only
// not_found gives false.
bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

class FolderTrailTest : public testing::DescriptorCheckedTest {
protected:
    // Takes a path below the fixture's home and hides testing::planOf, which takes a full path.
    // The check is not fatal: a plan with errors fails the test but is still returned.
    CleanupPlan planOf(const std::string& relative) const {
        CleanupPlan plan = testing::planOf(home.at(relative));
        EXPECT_THAT(plan.errors, IsEmpty());
        return plan;
    }

    // The planned folder at `relative` below the root.
    static std::size_t folderAt(const CleanupPlan& plan, const std::string& relative) {
        // Index 0 is the root itself, so the search starts at 1.
        for (std::size_t folder = 1; folder < plan.folders.size(); ++folder)
            if (plan.relativePathOfFolder(folder) == relative) return folder;
        // Throwing ends the test at once; any index returned here would name some other folder,
        // and 0 the root.
        throw std::runtime_error("not planned: " + relative);
    }
};

TEST_F(FolderTrailTest, RemovesFilesLinksAndSpecialFilesButNeverWhatLinksPointAt) {
    // A size that does not fit in 32 bits.
    home.makeFile("root/a/b/data.bin", 5'000'000'000);
    home.makeFile("root/empty.bin");
    home.makeFifo("root/pipe");
    // Names that merely begin or end with dots, or hold a space, are ordinary names and must be
    // removed, unlike the exact names "." and "..".
    home.makeFile("root/.hidden/...", 1);
    home.makeFile("root/a b/..c/d.", 2);
    home.makeFile("outside/target.bin", 77);
    home.makeFile("outside/inner/data.bin", 11);
    home.makeSymlink("root/linkToFile", home.at("outside/target.bin"));
    home.makeSymlink("root/linkToFolder", home.at("outside"));
    const CleanupPlan plan = planOf("root");

    EXPECT_THAT(testing::clearPlan(plan), IsEmpty());

    EXPECT_TRUE(fs::is_empty(home.at("root")));
    // The unchanged size shows that the target was neither removed nor truncated through the link.
    EXPECT_EQ(fs::file_size(home.at("outside/target.bin")), 77u);
    EXPECT_TRUE(exists(home.at("outside/inner/data.bin")));
}

TEST_F(FolderTrailTest, RefusesEveryNameThatIsNotOnePlainNameAndTouchesNothing) {
    home.makeFile("root/a/b", 1);
    home.makeFile("a", 1);
    home.makeFile("b", 1);
    const CleanupPlan plan = planOf("root");
    FolderTrail trail(plan);
    // The trail must stand in a folder before it can remove a file. From the root, "a/b" would
    // lead to a real file and "../a" to one outside, so a name let through would do visible
    // damage.
    ASSERT_TRUE(trail.reach(0).has_value());
    // The s suffix keeps the zero bytes: "a\0b"s has three characters, while a system call given
    // its c_str() would see just "a".
    for (const std::string& name : {""s, "/"s, "/a"s, "a/"s, "a/b"s, "."s, ".."s, "../a"s, "..\0/b"s, "a\0b"s}) {
        const auto removed = trail.removeFile(name);
        ASSERT_FALSE(removed.has_value()) << name;
        EXPECT_EQ(removed.error().code, EINVAL) << name;
    }
    EXPECT_TRUE(exists(home.at("root/a/b")));
    EXPECT_TRUE(exists(home.at("a")));
    EXPECT_TRUE(exists(home.at("b")));
}

TEST_F(FolderTrailTest, NeverWalksThroughALinkOrAnotherFolderPutInAPlannedFoldersPlace) {
    home.makeFile("outside/inner/data.bin", 11);
    home.makeFile("root/linked/data.bin", 1);
    home.makeFile("root/replaced/data.bin", 1);
    home.makeFile("root/real/b/data.bin", 1);
    const CleanupPlan plan = planOf("root");
    fs::rename(home.at("root/linked"), home.at("linked.kept"));
    home.makeSymlink("root/linked", home.at("outside/inner"));
    // Moved aside, not deleted: while the old folder lives, its inode number cannot be given to
    // the new one, which could then pass for the planned folder.
    fs::rename(home.at("root/replaced"), home.at("replaced.kept"));
    home.makeFile("root/replaced/data.bin", 5);
    fs::rename(home.at("root/real/b"), home.at("b.kept"));
    home.makeSymlink("root/real/b", home.at("outside/inner"));

    // Uses a new trail for each folder, so no level opened for an earlier case can serve a later
    // one. Gives 0 when the folder was reached.
    const auto codeFor = [&](const std::string& relative) {
        FolderTrail trail(plan);
        const auto reached = trail.reach(folderAt(plan, relative));
        return reached ? 0 : reached.error().error.code;
    };
    // Opening a link with O_NOFOLLOW fails with ELOOP, or with ENOTDIR when O_DIRECTORY is asked
    // for too; either one is a refusal.
    EXPECT_THAT(codeFor("linked"), AnyOf(Eq(ELOOP), Eq(ENOTDIR)));
    EXPECT_EQ(codeFor("replaced"), ESTALE);
    EXPECT_THAT(codeFor("real/b"), AnyOf(Eq(ELOOP), Eq(ENOTDIR)));
    EXPECT_EQ(codeFor("real"), 0);

    testing::clearPlan(plan);
    EXPECT_TRUE(exists(home.at("outside/inner/data.bin")));
    EXPECT_TRUE(exists(home.at("root/replaced/data.bin"))) << "not the folder that was planned";
    EXPECT_TRUE(fs::is_symlink(home.at("root/linked")));
}

TEST_F(FolderTrailTest, RemovesOnlyEmptyPlannedFoldersAndLeavesTheOthersWithoutAnError) {
    home.makeDir("root/empty");
    home.makeDir("root/replaced");
    home.makeDir("root/linked");
    home.makeDir("root/gone");
    home.makeFile("root/full/keep.bin", 1);
    home.makeDir("outside/empty");
    const CleanupPlan plan = planOf("root");
    // Arrives after planning, so no plan entry covers it; removing the folder must not take it
    // along.
    home.makeFile("root/full/late.bin", 1);
    fs::rename(home.at("root/replaced"), home.at("replaced.kept"));
    home.makeDir("root/replaced");
    fs::remove(home.at("root/linked"));
    home.makeSymlink("root/linked", home.at("outside/empty"));
    fs::remove(home.at("root/gone"));

    FolderTrail trail(plan);
    ASSERT_TRUE(trail.reach(0).has_value());
    // "full" expects 0 although it stays: a folder that is not empty counts as success, and only
    // the checks on disk below tell it from "empty".
    const std::vector<std::pair<std::string, int>> cases{
        {"empty", 0}, {"full", 0}, {"replaced", ESTALE}, {"linked", ENOTDIR}, {"gone", ENOENT}};
    for (const auto& [relative, code] : cases) {
        const auto removed = trail.removeEmptyFolder(folderAt(plan, relative));
        EXPECT_EQ(removed ? 0 : removed.error().code, code) << relative;
    }
    EXPECT_FALSE(exists(home.at("root/empty")));
    EXPECT_TRUE(exists(home.at("root/full/late.bin")));
    EXPECT_TRUE(fs::is_directory(home.at("root/replaced")));
    EXPECT_TRUE(fs::is_directory(home.at("outside/empty")));
}

TEST_F(FolderTrailTest, AFolderMountedOverAfterPlanningIsNeverEntered) {
    home.makeFile("root/own.bin", 1);
    home.makeFile("root/sub/planned.bin", 1);
    home.makeFile("root/sub/deeper/planned.bin", 1);
    // Outside, the same names: a removal that crossed into the mount would find them.
    home.makeFile("elsewhere/planned.bin", 1);
    home.makeFile("elsewhere/deeper/planned.bin", 1);
    const CleanupPlan plan = planOf("root");
    const testing::BindMount mount(home.at("elsewhere"), home.at("root/sub"));
    // Reads errno before anything else can overwrite what the mount attempt left there.
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);

    const auto failures = testing::clearPlan(plan);

    // One failure stands for the whole covered subtree: neither sub/planned.bin nor deeper adds
    // one of its own.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(problemLineOf(plan, failures[0]),
              home.at("root/sub") + ": another file system is mounted here; not cleared");
    EXPECT_TRUE(exists(home.at("elsewhere/planned.bin")));
    EXPECT_TRUE(exists(home.at("elsewhere/deeper/planned.bin")));
    EXPECT_FALSE(exists(home.at("root/own.bin")));
}

TEST_F(FolderTrailTest, ClearsABtrfsSubvolumeInsideTheRootLikeAnyOtherFolder) {
    // A subvolume has a device number of its own, on the root's mount: it is no other file system,
    // and the scan measures it with the rest.
    const testing::BtrfsMount btrfs(home.at("btrfs.img"), home.makeDir("root"));
    if (!btrfs.isMounted()) GTEST_SKIP() << "no btrfs image can be made and mounted here";
    // Must come before the files below it, since makeFile creates absent parents and would make
    // "sub" a plain folder.
    ASSERT_TRUE(btrfs.makeSubvolume(home.at("root/sub")));
    home.makeFile("root/plain.bin", 1000);
    home.makeFile("root/sub/in.bin", 2000);
    home.makeFile("root/sub/inner/deep.bin", 3000);
    const CleanupPlan plan = planOf("root");
    // 1000 + 2000 + 3000: the total is right only if planning went into the subvolume and the
    // folder inside it.
    ASSERT_EQ(plan.bytes, 6000u);

    EXPECT_THAT(testing::clearPlan(plan), IsEmpty());
    EXPECT_TRUE(fs::is_empty(home.at("root")));
}

TEST_F(FolderTrailTest, GoesUpAndDownATreeFarDeeperThanTheDescriptorsItMayHold) {
    // 40,000 bytes of path: removing the folders deepest first leads back up past the window of
    // open levels at every step.
    home.makeChain("root", 200, std::string(200, 'd'), 1);
    const CleanupPlan plan = planOf("root");
    // One file per level, so each of the 200 folders has to be entered for a removal as well.
    ASSERT_EQ(plan.files.size(), 200u);
    const testing::DescriptorLimit limit(40);

    EXPECT_THAT(testing::clearPlan(plan), IsEmpty());
    EXPECT_TRUE(fs::is_empty(home.at("root")));
}

TEST_F(FolderTrailTest, NoticesAFolderFarAboveMovedOutWhileADeepFolderIsEmptied) {
    // 5,000 bytes of names from the root to the deep folder: more than one path's worth, so its
    // place is checked a path at a time. The folder near the top is moved out of the root while
    // the deep folder's own files are removed.
    constexpr std::size_t kLevels = 25;
    // At 25 levels of 200 bytes each, the names alone exceed the 4096 bytes Linux accepts in one
    // path.
    constexpr int kFiles = 300;
    constexpr int kMovedAfter = 10;
    const std::string name(200, 'd');
    home.makeChain("root/top", kLevels, name, 1);
    // Not "g" + std::to_string(file): GCC 12 at -O3 takes that for an overlapping copy.
    const auto fileName = [](int file) {
        std::string named = std::to_string(file);
        named.insert(named.begin(), 'g');
        return named;
    };
    const auto deepFolderBelow = [&](const std::string& top) {
        PosixResult<OwnedDescriptor> folder = openFolder(home.at(top));
        // Goes down one name at a time because the whole path is too long for a single call. Each
        // step opens the child before the assignment closes its parent, and the loop ends at the
        // first failure.
        for (std::size_t level = 0; level < kLevels && folder; ++level) folder = openFolderBelow(folder->get(), name);
        if (!folder) throw std::runtime_error("the deep folder cannot be reached: " + folder.error().description());
        return std::move(*folder);
    };
    {
        const OwnedDescriptor deep = deepFolderBelow("root/top");
        for (int file = 0; file < kFiles; ++file)
            ASSERT_GE(
                OwnedDescriptor(::openat(deep.get(), fileName(file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644))
                    .get(),
                0);
    }
    const CleanupPlan plan = planOf("root");

    int removals = 0;
    std::vector<RemovalFailure> failures;
    {
        const testing::StepHookScope scope([&](std::string_view step) {
            // Counts only steps for the "g" files, and the equality makes the rename happen once,
            // as the tenth is announced. A plain int is enough because clearPlan uses one thread
            // here.
            if (step.starts_with("g") && ++removals == kMovedAfter) fs::rename(home.at("root/top"), home.at("kept"));
        });
        failures = testing::clearPlan(plan);
    }
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(problemLineOf(plan, failures[0]),
              home.at("root/top") + ": moved or replaced since it was measured; left alone");
    int left = 0;
    const OwnedDescriptor kept = deepFolderBelow("kept");
    for (int file = 0; file < kFiles; ++file) {
        struct stat info {};
        left += ::fstatat(kept.get(), fileName(file).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // At least 300 - 10 - 65 = 225 files must survive; the 65 allows for removals between the move
    // and the next check.
    EXPECT_GE(left, kFiles - kMovedAfter - 65) << "removals go on only until the place is checked";
}

TEST_F(FolderTrailTest, MakesDoWithTheFewDescriptorsLeftWhenTheRestOfTheProcessTakesTheOthers) {
    // Taken before the clear, all but the three a trail needs at least (the folder it works in,
    // two for a moment while it checks that folder's place); or all of them as the check opens
    // the way from the root to a folder deep below its window of open levels: the check then goes
    // up level by level and opens the parent of the shallowest open level, which the trail still
    // needs for that very step.
    for (const bool whileChecking : {false, true}) {
        SCOPED_TRACE(whileChecking ? "all taken while checking a place" : "all but three taken before");
        testing::TempHome tree;
        tree.makeChain("root", 100, std::string(100, 'd'), 1);
        const CleanupPlan plan = testing::planOf(tree.at("root"));
        ASSERT_THAT(plan.errors, IsEmpty());
        const testing::DescriptorLimit limit(64);
        // Declared after the limit, so the copies are closed before the limit ends, and on each
        // pass before the fixture counts descriptors.
        std::vector<OwnedDescriptor> taken;
        const auto takeAllBut = [&](std::size_t left) {
            // Duplicates descriptors until dup fails, which uses up every free one under the
            // limit.
            for (int copy = ::dup(plan.directoryHandle->descriptor()); copy >= 0; copy = ::dup(copy))
                taken.emplace_back(copy);
            // Shows that the limit ended the loop, and not some other error.
            ASSERT_EQ(errno, EMFILE);
            // Guards the erase below, whose start would otherwise lie before the first element.
            // Erasing the last entries closes them and so frees exactly `left` descriptors.
            ASSERT_GE(taken.size(), left);
            taken.erase(taken.end() - std::ptrdiff_t(left), taken.end());
        };
        if (!whileChecking) takeAllBut(3);
        {
            const testing::StepHookScope scope([&](std::string_view name) {
                // File names with a slash are refused, so a step with one is the place check
                // opening a path of several levels. The empty() test makes this happen once.
                if (whileChecking && name.contains('/') && taken.empty()) takeAllBut(0);
            });
            EXPECT_THAT(testing::clearPlan(plan), IsEmpty());
        }
        // Fails if the hook never fired, in which case the clear would have run without any
        // shortage.
        EXPECT_FALSE(taken.empty());
        EXPECT_TRUE(fs::is_empty(tree.at("root")));
    }
}

} // namespace
} // namespace vantora
