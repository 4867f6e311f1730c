#include "cleanup/cleanup_plan.h"
#include "cleanup/folder_trail.h"
#include "descriptor_check.h"
#include "plan_clearing.h"
#include "step_hook_scope.h"
#include "support/bind_mount.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace vantora {
namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}
using ::testing::AnyOf;
using ::testing::Eq;

// The cache root and, outside it, a sentinel tree with the same shape: whatever a removal
// reaches through a link swapped into the root would be a sentinel.
// Enough files below a/b that a parallel removal shares them among several threads.
const std::vector<std::string> kFiles = [] {
    std::vector<std::string> files{"a/b/f0.bin", "a/b/f1.bin", "a/b/f2.bin", "a/top.bin", "keep.bin"};
    for (int bulk = 0; bulk < 300; ++bulk) files.push_back("a/b/many/f" + std::to_string(bulk) + ".bin");
    return files;
}();
const std::vector<std::string> kEmptyFolders{"a/emptyDir"};
constexpr std::string_view kSentinelText = "sentinel";

void buildTree(const testing::TempHome& home, const std::string& top, const std::string& text) {
    for (const std::string& file : kFiles) home.writeFile(top + "/" + file, text);
    for (const std::string& folder : kEmptyFolders) home.makeDir(top + "/" + folder);
}

void buildTrees(const testing::TempHome& home) {
    buildTree(home, "root", "cache data");
    buildTree(home, "outside", std::string(kSentinelText));
}

// Every sentinel file still there with its text, every sentinel folder still there.
void expectSentinelsIntact(const testing::TempHome& home) {
    for (const std::string& file : kFiles) {
        std::ifstream in(home.at("outside/" + file));
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(text, kSentinelText) << "sentinel " << file;
    }
    for (const std::string& folder : kEmptyFolders)
        EXPECT_TRUE(fs::is_directory(home.at("outside/" + folder))) << folder;
}

// Moves the entry at `relative` below the root aside (the root itself when empty) and puts a
// link to its sentinel counterpart in its place.
void swapForLink(const testing::TempHome& home, const std::string& relative) {
    const std::string path = relative.empty() ? home.at("root") : home.at("root/" + relative);
    fs::rename(path, path + ".moved");
    fs::create_symlink(relative.empty() ? home.at("outside") : home.at("outside/" + relative), path);
}

using testing::StepHookScope;

// A link met on the way stops the walk with one of these; a folder moved or replaced with ESTALE.
const auto kRefusal = AnyOf(Eq(ELOOP), Eq(ENOTDIR), Eq(ESTALE));

class SymlinkSwapRaceTest : public testing::DescriptorCheckedTest {};

TEST_F(SymlinkSwapRaceTest, ASwapBetweenTheStepsOfOneRemovalNeverReachesOutside) {
    struct Case {
        std::string swapAtStep;    // the name about to be opened or removed
        std::string swapped;       // what is replaced by a link at that moment ("" = the root)
        std::string removedOrKept; // below the home: the file gone when `succeeds`, else still there
        bool succeeds;
    };
    const std::vector<Case> cases{
        {"a", "a", "root/a.moved/b/f0.bin", false},
        {"b", "a/b", "root/a/b.moved/f0.bin", false},
        // The folder above was in place when its place was checked, a moment before.
        {"f0.bin", "a/b", "root/a/b.moved/f0.bin", true},
        {"f0.bin", "a/b/f0.bin", "root/a/b/f0.bin", true}, // the link itself goes
        // A folder above the one reached, or the root, moved away: noticed when the place is
        // checked, before anything is removed there.
        {"b", "a", "root/a.moved/b/f0.bin", false},
        {"a", "", "root.moved/a/b/f0.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.swapped.empty() ? "the root" : c.swapped) + " swapped before step " + c.swapAtStep);
        testing::TempHome tree;
        buildTrees(tree);
        const CleanupPlan plan = testing::planOf(tree.at("root"));
        const auto file = std::ranges::find_if(
            plan.files, [&](const PlannedFile& planned) { return plan.relativePathOf(planned) == "a/b/f0.bin"; });
        ASSERT_NE(file, plan.files.end());

        bool swapped = false;
        std::optional<PosixError> failure;
        {
            const StepHookScope scope([&](std::string_view name) {
                if (swapped || name != c.swapAtStep) return;
                swapForLink(tree, c.swapped);
                swapped = true;
            });
            FolderTrail trail(plan);
            if (auto reached = trail.reach(file->folder); !reached)
                failure = reached.error().error;
            else if (auto removed = trail.removeFile(file->name); !removed)
                failure = removed.error();
        }
        ASSERT_TRUE(swapped);
        expectSentinelsIntact(tree);
        EXPECT_EQ(exists(tree.at(c.removedOrKept)), !c.succeeds) << c.removedOrKept;
        if (c.succeeds) {
            EXPECT_FALSE(failure.has_value()) << failure->description();
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_THAT(failure->code, kRefusal);
            const std::string link = c.swapped.empty() ? tree.at("root") : tree.at("root/" + c.swapped);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link stays";
        }
    }
}

TEST_F(SymlinkSwapRaceTest, ASwapBetweenPlanningAndRemovalNeverReachesOutside) {
    for (const std::string swapped : {"a", "a/b", ""}) {
        SCOPED_TRACE(swapped.empty() ? "root swapped" : swapped + " swapped");
        testing::TempHome tree;
        buildTrees(tree);
        const CleanupPlan plan = testing::planOf(tree.at("root"));
        ASSERT_THAT(plan.errors, ::testing::IsEmpty());
        ASSERT_EQ(plan.files.size(), kFiles.size());

        swapForLink(tree, swapped);
        const auto failures = testing::clearPlan(plan, 1);

        // The swapped folder is one problem, its contents stay where they were moved; the rest is
        // removed. A root swapped keeps everything.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(plan.pathOfFolder(failures[0].folder),
                  swapped.empty() ? tree.at("root") : tree.at("root/" + swapped));
        EXPECT_THAT(failures[0].error.code, kRefusal);
        expectSentinelsIntact(tree);
        const std::string moved = swapped.empty() ? tree.at("root.moved") : tree.at("root/" + swapped + ".moved");
        EXPECT_FALSE(fs::is_empty(moved));
        if (!swapped.empty()) {
            EXPECT_FALSE(exists(tree.at("root/keep.bin")));
        }
    }
}

TEST_F(SymlinkSwapRaceTest, AFolderMovedOutMidFolderLosesOnlyABoundedShareAtItsNewPlace) {
    // The root itself, or a folder in it, renamed away and another folder made at its path while
    // its files are being removed: what is removed after the move stays within a few dozen files.
    constexpr int kFilesInFolder = 1000;
    constexpr int kMovedAfter = 10;
    for (const std::string moved : {"", "big"}) {
        SCOPED_TRACE(moved.empty() ? "the root moved" : moved + " moved");
        testing::TempHome tree;
        for (int file = 0; file < kFilesInFolder; ++file)
            tree.makeFile("root/" + (moved.empty() ? "" : moved + "/") + "f" + std::to_string(file), 1);
        tree.makeFile("root/" + (moved.empty() ? "" : moved + "/") + "inner/deep.bin", 1);
        const std::string path = moved.empty() ? tree.at("root") : tree.at("root/" + moved);
        const CleanupPlan plan = testing::planOf(tree.at("root"));

        int removals = 0;
        std::vector<RemovalFailure> failures;
        {
            const StepHookScope scope([&](std::string_view name) {
                if (!name.starts_with("f") || ++removals != kMovedAfter) return;
                fs::rename(path, tree.at("kept"));
                tree.makeFile(path.substr(tree.path().size() + 1) + "/new.bin", 1);
            });
            failures = testing::clearPlan(plan, 1);
        }
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(problemLineOf(plan, failures[0]), path + ": moved or replaced since it was measured; left alone");
        int left = 0;
        for (const auto& entry : fs::directory_iterator(tree.at("kept"))) left += entry.is_regular_file();
        EXPECT_GE(left, kFilesInFolder - kMovedAfter - 65) << "removals go on only until the place is checked";
        EXPECT_TRUE(exists(tree.at("kept/inner/deep.bin"))) << "nothing inside it is entered any more";
        EXPECT_TRUE(exists(path + "/new.bin")) << "the folder at its path now is not the planned one";
    }
}

TEST_F(SymlinkSwapRaceTest, AMountAppearingMidFolderIsNeverEntered) {
    buildTrees(home);
    // The mount covers root/a while root/keep.bin is removed: a's planned names are then those of
    // the outside tree, and must all survive.
    const CleanupPlan plan = testing::planOf(home.at("root"));
    std::optional<testing::BindMount> mount;
    {
        const StepHookScope scope([&](std::string_view name) {
            if (name == "keep.bin" && !mount) mount.emplace(home.at("outside/a"), home.at("root/a"));
        });
        const auto failures = testing::clearPlan(plan, 1);
        ASSERT_TRUE(mount.has_value());
        if (!mount->isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(problemLineOf(plan, failures[0]),
                  home.at("root/a") + ": another file system is mounted here; not cleared");
    }
    mount.reset();
    expectSentinelsIntact(home);
    EXPECT_TRUE(exists(home.at("root/a/b/f0.bin"))) << "the covered folder is left whole too";
    EXPECT_FALSE(exists(home.at("root/keep.bin")));
}

// Swaps root/a with a link to the sentinel tree (root/a.swap) over and over, each exchange
// atomic, while the test plans and removes; paused while the test rebuilds the tree.
class Attacker {
public:
    Attacker(std::string folder, std::string link) : folder_(std::move(folder)), link_(std::move(link)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Attacker() {
        {
            std::lock_guard hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

    void pause() {
        std::unique_lock hold(lock_);
        paused_ = true;
        changed_.wait(hold, [this] { return !swapping_; });
    }
    void resume() {
        {
            std::lock_guard hold(lock_);
            paused_ = false;
        }
        changed_.notify_all();
    }
    long exchanges() const { return exchanges_.load(); }
    // The error of the last exchange that failed, 0 while none has.
    int lastFailure() const { return lastFailure_.load(); }

private:
    void run() {
        std::unique_lock hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return stopping_ || !paused_; });
            if (stopping_) return;
            swapping_ = true;
            hold.unlock();
            // Fails harmlessly once a removal has taken one of the two names away.
            if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
                ++exchanges_;
            else
                lastFailure_ = errno;
            std::this_thread::yield();
            hold.lock();
            swapping_ = false;
            changed_.notify_all();
        }
    }

    const std::string folder_;
    const std::string link_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool paused_ = true;    // guarded by lock_
    bool swapping_ = false; // guarded by lock_
    bool stopping_ = false; // guarded by lock_
    std::atomic<long> exchanges_{0};
    std::atomic<int> lastFailure_{0};
    std::thread thread_;
};

void clearWhileAttacked(const testing::TempHome& home, std::size_t threads) {
    constexpr int kMaxRounds = 20'000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    buildTrees(home);
    const std::string root = home.at("root");
    Attacker attacker(home.at("root/a"), home.at("root/a.swap"));
    std::size_t failures = 0;

    for (int round = 0; round < kMaxRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        attacker.pause();
        // Rebuild through paths only while the attacker rests, so the rebuild itself never
        // writes through its link.
        fs::remove_all(home.at("root/a"));
        fs::remove_all(home.at("root/a.swap"));
        buildTree(home, "root", "cache data");
        home.makeSymlink("root/a.swap", home.at("outside/a"));
        attacker.resume();

        const CleanupPlan plan = testing::planOf(root);
        ASSERT_NE(plan.directoryHandle, nullptr);
        for (const RemovalFailure& failure : testing::clearPlan(plan, threads)) {
            ++failures;
            // A link on the way, a folder swapped away, or a link replaced by its folder.
            EXPECT_THAT(failure.error.code, AnyOf(Eq(ELOOP), Eq(ENOTDIR), Eq(ESTALE), Eq(EISDIR)));
        }
        attacker.pause();
        expectSentinelsIntact(home);
        if (::testing::Test::HasFailure()) break;
    }
    attacker.pause();
    std::printf("attacker exchanges: %ld, failed removals: %zu\n", attacker.exchanges(), failures);
    // Without a single exchange nothing was attacked, and the rounds above prove nothing.
    EXPECT_GT(attacker.exchanges(), 0) << "renameat2(RENAME_EXCHANGE) never succeeded here: "
                                       << PosixError::fromCode(attacker.lastFailure()).description();
}

TEST_F(SymlinkSwapRaceTest, AnAttackerSwappingInALoopNeverCostsASentinel) {
    clearWhileAttacked(home, 1);
}

TEST_F(SymlinkSwapRaceTest, AnAttackerNeverCostsASentinelWhileThreadsShareTheRemovals) {
    clearWhileAttacked(home, 4);
}

} // namespace
} // namespace vantora
