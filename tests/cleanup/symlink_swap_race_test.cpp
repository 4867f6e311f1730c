#include "cleanup/cache_directory_handle.h"
#include "cleanup/cleanup_plan.h"
#include "cleanup/parallel_file_removal.h"
#include "descriptor_check.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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

// The plan's folders in the order a clear removes them: from the back, each before its parent.
std::vector<std::string> deepestFirst(const CleanupPlan& plan) {
    std::vector<std::string> folders;
    for (std::size_t folder = plan.folders.size(); folder-- > 1;) folders.push_back(plan.relativePathOfFolder(folder));
    return folders;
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

struct StepHookScope {
    explicit StepHookScope(CacheDirectoryHandle::StepHook hook) {
        CacheDirectoryHandle::setStepHookForTesting(std::move(hook));
    }
    ~StepHookScope() { CacheDirectoryHandle::setStepHookForTesting(nullptr); }
    StepHookScope(const StepHookScope&) = delete;
    StepHookScope& operator=(const StepHookScope&) = delete;
};

// A link met on the way stops the walk with one of these.
const auto kLinkRefusal = AnyOf(Eq(ELOOP), Eq(ENOTDIR));

class SymlinkSwapRaceTest : public testing::DescriptorCheckedTest {};

TEST_F(SymlinkSwapRaceTest, ASwapBetweenTheStepsOfOneRemovalNeverReachesOutside) {
    enum class Removal { file, emptyFolder };
    struct Case {
        Removal removal;
        std::string relative;
        std::string swapAtStep;              // the name about to be opened or acted on
        std::string swapped;                 // what is replaced by a link at that moment ("" = the root)
        bool succeeds;                       // only when the walk already holds the swapped folder
        std::string removedFromPinnedFolder; // below the home, checked when `succeeds`
    };
    const std::vector<Case> cases{
        {Removal::file, "a/b/f0.bin", "a", "a", false, ""},
        {Removal::file, "a/b/f0.bin", "b", "a/b", false, ""},
        {Removal::file, "a/b/f0.bin", "f0.bin", "a/b/f0.bin", true, "root/a/b/f0.bin"}, // the link goes
        {Removal::file, "a/b/f0.bin", "b", "a", true, "root/a.moved/b/f0.bin"},
        {Removal::file, "a/b/f0.bin", "f0.bin", "a/b", true, "root/a/b.moved/f0.bin"},
        {Removal::file, "a/b/f0.bin", "a", "", true, "root.moved/a/b/f0.bin"},
        {Removal::emptyFolder, "a/emptyDir", "a", "a", false, ""},
        {Removal::emptyFolder, "a/emptyDir", "emptyDir", "a/emptyDir", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative + " with " + (c.swapped.empty() ? "the root" : c.swapped) + " swapped before step " +
                     c.swapAtStep);
        testing::TempHome tree;
        buildTrees(tree);
        const auto handle = CacheDirectoryHandle::open(tree.at("root"));
        ASSERT_TRUE(handle.has_value());

        bool swapped = false;
        std::optional<PosixError> failure;
        {
            const StepHookScope scope([&](std::string_view name) {
                if (swapped || name != c.swapAtStep) return;
                swapForLink(tree, c.swapped);
                swapped = true;
            });
            if (c.removal == Removal::file) {
                if (auto removed = (*handle)->removeFile(c.relative); !removed) failure = removed.error();
            } else {
                if (auto removed = (*handle)->removeEmptyDirectory(c.relative); !removed) failure = removed.error();
            }
        }
        ASSERT_TRUE(swapped);
        expectSentinelsIntact(tree);
        if (c.succeeds) {
            EXPECT_FALSE(failure.has_value()) << failure->description();
            EXPECT_FALSE(fs::exists(fs::symlink_status(tree.at(c.removedFromPinnedFolder))));
        } else {
            ASSERT_TRUE(failure.has_value());
            EXPECT_THAT(failure->code, kLinkRefusal);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tree.at("root/" + c.swapped)))) << "the link stays";
        }
    }
}

TEST_F(SymlinkSwapRaceTest, ASwapBetweenPlanningAndRemovalNeverReachesOutside) {
    for (const std::string swapped : {"a", "a/b", ""}) {
        SCOPED_TRACE(swapped.empty() ? "root swapped" : swapped + " swapped");
        testing::TempHome tree;
        buildTrees(tree);
        const CleanupPlan plan = makeCleanupPlan(tree.at("root"), nullptr);
        ASSERT_THAT(plan.errors, ::testing::IsEmpty());
        ASSERT_EQ(plan.files.size(), kFiles.size());

        swapForLink(tree, swapped);

        // Inside the swapped folder everything fails; the rest (all of it, when the root itself
        // was swapped) is removed from the folders that were pinned.
        const auto isBelowSwapped = [&](const std::string& relative) {
            return !swapped.empty() && (relative == swapped || relative.starts_with(swapped + "/"));
        };
        for (const PlannedFile& file : plan.files) {
            const std::string relative = plan.relativePathOf(file);
            const auto removed = plan.directoryHandle->removeFile(relative);
            if (isBelowSwapped(relative)) {
                ASSERT_FALSE(removed.has_value()) << relative;
                EXPECT_THAT(removed.error().code, kLinkRefusal) << relative;
            } else {
                EXPECT_TRUE(removed.has_value()) << relative << ": " << removed.error().description();
            }
        }
        for (const std::string& folder : deepestFirst(plan)) {
            const auto removed = plan.directoryHandle->removeEmptyDirectory(folder);
            if (isBelowSwapped(folder)) {
                ASSERT_FALSE(removed.has_value()) << folder;
                EXPECT_THAT(removed.error().code, kLinkRefusal) << folder;
            } else {
                EXPECT_TRUE(removed.has_value()) << folder << ": " << removed.error().description();
            }
        }
        expectSentinelsIntact(tree);
        if (swapped.empty()) {
            EXPECT_TRUE(fs::is_empty(tree.at("root.moved")));
        }
    }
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

// Removes the planned files of one round; returns the errors of those that failed.
using FileRemover = std::function<std::vector<PosixError>(const CleanupPlan&)>;

// Clears the root again and again for a few seconds while an attacker swaps root/a with a
// link to the sentinel tree; fails as soon as a sentinel is lost.
void clearWhileAttacked(const testing::TempHome& home, const FileRemover& removeFiles) {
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

        const CleanupPlan plan = makeCleanupPlan(root, nullptr);
        ASSERT_NE(plan.directoryHandle, nullptr);
        for (const PosixError& error : removeFiles(plan)) {
            ++failures;
            // A link on the way, a name swapped away, or a link replaced by its folder.
            EXPECT_THAT(error.code, AnyOf(Eq(ELOOP), Eq(ENOTDIR), Eq(ENOENT), Eq(EISDIR)));
        }
        for (const std::string& folder : deepestFirst(plan)) {
            const auto removed = plan.directoryHandle->removeEmptyDirectory(folder);
            if (!removed) {
                ++failures;
                EXPECT_THAT(removed.error().code, AnyOf(Eq(ELOOP), Eq(ENOTDIR), Eq(ENOENT)));
            }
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
    clearWhileAttacked(home, [](const CleanupPlan& plan) {
        std::vector<PosixError> errors;
        for (const PlannedFile& file : plan.files)
            if (auto removed = plan.directoryHandle->removeFile(plan.relativePathOf(file)); !removed)
                errors.push_back(removed.error());
        return errors;
    });
}

TEST_F(SymlinkSwapRaceTest, AnAttackerNeverCostsASentinelWhileThreadsShareTheRemovals) {
    clearWhileAttacked(home, [](const CleanupPlan& plan) {
        ParallelFileRemoval removal(plan, 4);
        const std::atomic<bool> abandoned{false};
        removal.run([](const PlannedFile&) {}, abandoned);
        std::vector<PosixError> errors;
        for (const auto& failure : removal.failures()) errors.push_back(failure.error);
        return errors;
    });
}

} // namespace
} // namespace vantora
