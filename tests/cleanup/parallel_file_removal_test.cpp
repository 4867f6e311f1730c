#include "cleanup/parallel_file_removal.h"
#include "descriptor_check.h"
#include "plan_clearing.h"
#include "support/descriptor_limit.h"
#include "support/measured_identity.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Enough files in several folders that every worker gets a run of its own.
constexpr int kFolders = 8;
constexpr int kFilesPerFolder = 100;
// One size for all files lets the bytes follow from a count: the whole tree is 8 * 100 * 1000 =
// 800,000 bytes.
constexpr std::uint64_t kFileBytes = 1000;

class ParallelFileRemovalTest : public testing::DescriptorCheckedTest {
protected:
    // Writes the whole tree again on each call, so a loop that has just cleared it starts its next
    // round with every file back.
    CleanupPlan planTree() {
        for (int folder = 0; folder < kFolders; ++folder)
            for (int file = 0; file < kFilesPerFolder; ++file)
                home.makeFile("cache/d" + std::to_string(folder) + "/f" + std::to_string(file), kFileBytes);
        return makeCleanupPlan(home.at("cache"), testing::measuredIdentity(home.at("cache")), nullptr);
    }

    std::size_t filesLeft() const {
        std::size_t count = 0;
        // is_regular_file follows links, so a link left behind would count as well if its target
        // is a regular file; folders do not count.
        for (const auto& entry : fs::recursive_directory_iterator(home.at("cache")))
            if (entry.is_regular_file()) ++count;
        return count;
    }
};

TEST_F(ParallelFileRemovalTest, RemovesEveryFileAndCallsBackOnlyOnTheCallingThread) {
    for (const std::size_t threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        const CleanupPlan plan = planTree();
        ASSERT_EQ(plan.files.size(), std::size_t(kFolders * kFilesPerFolder));
        ParallelFileRemoval removal(plan, threads, testing::kNothingInUse);
        const std::thread::id caller = std::this_thread::get_id();
        std::int64_t callbacks = 0;
        std::atomic<bool> abandoned{false};
        removal.run(
            [&](const PlannedFile&) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                ++callbacks;
                // Helpers may have raised the count in the meantime, so it can run ahead of the
                // callbacks but must not fall behind them.
                EXPECT_GE(removal.removedFiles(), callbacks) << "the count leaves out the caller's own file";
            },
            abandoned);

        EXPECT_EQ(filesLeft(), 0u);
        EXPECT_EQ(removal.removedFiles(), kFolders * kFilesPerFolder);
        EXPECT_EQ(removal.removedBytes(), kFolders * kFilesPerFolder * kFileBytes);
        EXPECT_TRUE(removal.failures().empty());
        if (threads == 1) {
            EXPECT_EQ(callbacks, removal.removedFiles());
        } else {
            // With helpers, the caller's share of the files is not fixed, so only a lower bound
            // can be checked.
            EXPECT_GT(callbacks, 0) << "the caller's first batch is its own";
        }
    }
}

TEST_F(ParallelFileRemovalTest, ListsFailuresInPlanOrderAndCountsOnlyWhatWasRemoved) {
    const CleanupPlan plan = planTree();
    // Over every worker's run: files replaced by folders after planning, which fail, and files
    // already gone, which are no failure; one file grows, which the planned size ignores.
    std::set<std::size_t> replaced;
    std::size_t gone = 0;
    // Picks nine indexes out of 800: 3, 100, 197 and so on to 779. The four even ones (100, 294,
    // 488, 682) are just deleted; the five odd ones become folders, which unlink refuses with
    // EISDIR on Linux.
    for (std::size_t index = 3; index < plan.files.size(); index += 97) {
        fs::remove(plan.pathOf(plan.files[index]));
        if (index % 2 == 0) {
            ++gone;
            continue;
        }
        fs::create_directory(plan.pathOf(plan.files[index]));
        replaced.insert(index);
    }
    // Index 1 is not among those picked, so this file is still removed; grown to 5,000 bytes, it
    // must count as 1,000.
    home.makeFile("cache/" + plan.relativePathOf(plan.files[1]), 5 * kFileBytes);

    ParallelFileRemoval removal(plan, 4, testing::kNothingInUse);
    std::atomic<bool> abandoned{false};
    removal.run([](const PlannedFile&) {}, abandoned);

    std::vector<std::size_t> failed;
    for (const RemovalFailure& failure : removal.failures()) {
        ASSERT_TRUE(failure.file.has_value());
        failed.push_back(*failure.file);
        EXPECT_EQ(failure.folder, plan.files[*failure.file].folder);
        EXPECT_EQ(failure.error.code, EISDIR);
    }
    // A set iterates in ascending order, so this match also proves that the failures come in plan
    // order.
    EXPECT_THAT(failed, ::testing::ElementsAreArray(replaced));
    // 800 - 5 - 4 = 791 files, hence 791,000 bytes.
    const std::size_t removed = plan.files.size() - replaced.size() - gone;
    EXPECT_EQ(removal.removedFiles(), std::int64_t(removed));
    EXPECT_EQ(removal.removedBytes(), removed * kFileBytes) << "the sizes this clear planned";
    // The five folders standing in for files are not regular files, so they do not count here.
    EXPECT_EQ(filesLeft(), 0u);
}

TEST_F(ParallelFileRemovalTest, LeavesFilesInUseInPlaceAndTheirFoldersWithThem) {
    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // Held files in several workers' runs, and a link to one of them, which is no file in use.
        home.makeSymlink("cache/d0/link", home.at("cache/d0/f7"));
        const CleanupPlan plan = planTree();
        const std::set<std::string> held = {"d0/f7", "d3/f50", "d7/f99"};
        OpenFiles inUse;
        inUse.add({0, 1}); // held elsewhere, on no device of the plan's
        for (const std::string& name : held) {
            struct stat info {};
            ASSERT_EQ(::stat(home.at("cache/" + name).c_str(), &info), 0);
            // A held file is recorded by device and inode, not by name. The link to d0/f7 has an
            // inode of its own, so it is not held along with its target.
            inUse.add({info.st_dev, info.st_ino});
        }

        ParallelFileRemoval removal(plan, threads, inUse);
        const std::atomic<bool> abandoned{false};
        removal.run([](const PlannedFile&) {}, abandoned);

        std::set<std::string> leftInUse;
        for (const std::size_t file : removal.filesInUse()) leftInUse.insert(plan.relativePathOf(plan.files[file]));
        EXPECT_EQ(leftInUse, held);
        // The set above sorts by itself, so the order has to be checked on the list as returned.
        EXPECT_TRUE(std::ranges::is_sorted(removal.filesInUse()));
        EXPECT_TRUE(removal.failures().empty());
        EXPECT_EQ(removal.removedFiles(), std::int64_t(plan.files.size() - held.size()));
        EXPECT_EQ(filesLeft(), held.size());
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(home.at("cache/d0/link"))));
        // Their folders are not empty and stay; that is no failure.
        EXPECT_TRUE(removeEmptyFolders(plan, nullptr, abandoned).empty());
        for (const std::string& name : held) EXPECT_TRUE(fs::exists(home.at("cache/" + name)));
        EXPECT_FALSE(fs::exists(home.at("cache/d1")));
        // Clears away the three held files and their folders, so the next round starts from
        // nothing as the first did.
        fs::remove_all(home.at("cache"));
    }
}

TEST_F(ParallelFileRemovalTest, KeepsEveryThreadOfADeepTreeWithinTheDescriptorsTheProcessMayOpen) {
    // A chain of folders, each with a side folder of files: deep enough that four workers start
    // dozens of levels down, all at once, and branched so that the planning walk shares it out
    // too; few descriptors for both, on any number of cores.
    constexpr std::size_t kLevels = 64;
    constexpr std::size_t kFilesPerLevel = 40;
    std::string level = "cache/";
    for (std::size_t depth = 0; depth < kLevels; ++depth, level += "dddddddddd/")
        for (std::size_t file = 0; file < kFilesPerLevel; ++file)
            home.makeFile(level + "side/f" + std::to_string(file), 1);
    const testing::DescriptorLimit limit(48);
    const CleanupPlan plan = makeCleanupPlan(home.at("cache"), testing::measuredIdentity(home.at("cache")), nullptr);
    EXPECT_THAT(plan.errors, ::testing::IsEmpty());
    ASSERT_EQ(plan.files.size(), kLevels * kFilesPerLevel);

    EXPECT_THAT(testing::clearPlan(plan, 4), ::testing::IsEmpty());
    EXPECT_TRUE(fs::is_empty(home.at("cache")));
}

TEST_F(ParallelFileRemovalTest, StopsEveryWorkerOnceAbandoned) {
    constexpr std::size_t kThreads = 4;
    {
        const CleanupPlan plan = planTree();
        ParallelFileRemoval removal(plan, kThreads, testing::kNothingInUse);
        std::atomic<bool> abandoned{true};
        removal.run([](const PlannedFile&) { FAIL() << "nothing may be tried"; }, abandoned);
        EXPECT_EQ(filesLeft(), plan.files.size());
    }
    const CleanupPlan plan = planTree();
    ParallelFileRemoval removal(plan, kThreads, testing::kNothingInUse);
    std::atomic<bool> abandoned{false};
    std::int64_t removedWhenAbandoned = 0;
    removal.run(
        [&](const PlannedFile&) {
            if (abandoned) return;
            // The flag is set before the count is read. The other way round, helpers could delete
            // any number of files between the two steps and the bound checked below would not
            // hold.
            abandoned = true;
            // If 12 is read here, the three helpers may bring the total to 15 at most; the
            // caller's own file is already counted.
            removedWhenAbandoned = removal.removedFiles();
        },
        abandoned);

    // The flag is read before each file: once it is set, each helper finishes at most the
    // file it had begun.
    EXPECT_LE(removal.removedFiles(), removedWhenAbandoned + std::int64_t(kThreads - 1));
    EXPECT_EQ(filesLeft(), plan.files.size() - std::size_t(removal.removedFiles()));
}

} // namespace
} // namespace vantora
