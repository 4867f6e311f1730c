/*
 * Drives whole clears through the manager on real folders and checks the files left on disk, the
 * published state and the completion callbacks. A clear moves through measuring, clearing,
 * finishing and verifying before it returns to idle, and a hook passed to ManagerHarness runs at
 * these phases, so a test can change the disk between planning and removal or hold the clear
 * still. Work advances while the test runs the harness's queue, hence the waits before results are
 * read. Most tests scan first, because the scan supplies the items and the identities to which a
 * clear holds its folders.
 */
#include "cleanup/cleanup_plan.h"
#include "inventory/cache_records.h"
#include "support/bind_mount.h"
#include "support/descriptor_limit.h"
#include "support/manager_harness.h"
#include "support/measured_identity.h"
#include "support/phase_gate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using testing::appNamed;
using testing::ManagerHarness;
namespace fs = std::filesystem;

constexpr std::uint64_t kMB = 1024 * 1024;
const std::string kAeCache = "Library/Caches/Adobe/After Effects";

// Clears After Effects' caches and waits for the end; returns what the completion received.
std::optional<std::uint64_t> clearAfterEffects(ManagerHarness& h) {
    // Stays empty if the completion is not called, which a caller can tell apart from a clear that
    // removed 0 bytes.
    std::optional<std::uint64_t> received;
    h.manager->purgeAppCaches(appNamed(h.state(), "After Effects"), [&](const std::string& name, std::uint64_t bytes) {
        EXPECT_EQ(name, "After Effects");
        EXPECT_FALSE(h.state().isClearing) << "the completion comes after the end step";
        received = bytes;
    });
    // The callback writes to a local variable by reference, so the clear must have ended before
    // this function returns.
    h.waitForClear();
    return received;
}

TEST(ClearTask, EmptiesTheFoldersKeepsTheRootsAndReportsTwoLines) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/25.0/a/b/one.bin", 3 * kMB);
    h.home.makeFile(kAeCache + "/25.0/.hidden", kMB);
    h.home.makeFile("outside/keep.bin", 10);
    // The link is the third file of the result: the two regular files make up the whole 4 MB, so
    // the link adds to the file count but nothing to the bytes.
    h.home.makeSymlink(kAeCache + "/25.0/link", h.home.at("outside"));
    h.scanToCompletion();

    const auto received = clearAfterEffects(h);

    const auto& state = h.state();
    EXPECT_EQ(received, 4 * kMB);
    EXPECT_EQ(state.cleanupProgress.removedBytes, 4 * kMB);
    EXPECT_EQ(state.lastResult, "Removed 4.0 MB \u00b7 3 files\nVerified 0 B remaining");
    EXPECT_TRUE(state.purgeErrors.empty());
    EXPECT_TRUE(fs::is_directory(h.home.at(kAeCache))) << "the cache root stays";
    EXPECT_TRUE(fs::is_empty(h.home.at(kAeCache))) << "its folders go too";
    EXPECT_TRUE(fs::exists(h.home.at("outside/keep.bin"))) << "a link is removed, never its target";
    EXPECT_EQ(state.cleanupProgress.phase, CleanupPhase::idle);
    EXPECT_EQ(state.cleanupProgress.remainingBytes, 0u);
    EXPECT_EQ(state.cleanupProgress.totalFiles, 3);
    EXPECT_EQ(appNamed(state, "After Effects").cacheItems[0].size, 0u) << "listed size follows the clear";
}

TEST(ClearTask, ATreeDeeperThanTheDescriptorLimitWithLongNamesIsClearedWhole) {
    // 300 levels of 255-byte names: 77,000-byte paths, far more folders than descriptors.
    ManagerHarness h;
    // One file of 1024 bytes per level gives 300 KB in 300 files, so one skipped level would show
    // in both the bytes and the count.
    h.home.makeChain(kAeCache + "/25.0", 300, std::string(255, 'n'), 1024);
    h.scanToCompletion();
    ASSERT_EQ(appNamed(h.state(), "After Effects").cacheItems.at(0).size, 300u * 1024);

    // The limit starts after the scan, so it applies to the clear. With 64 descriptors for 300
    // nested folders, the clear cannot keep one open per level, and the full path is far too long
    // to be passed to the system in one piece.
    const testing::DescriptorLimit limit(64);
    const auto received = clearAfterEffects(h);

    EXPECT_EQ(received, 300u * 1024);
    EXPECT_EQ(h.state().lastResult, "Removed 300.0 KB \u00b7 300 files\nVerified 0 B remaining");
    EXPECT_TRUE(h.state().purgeErrors.empty());
    EXPECT_TRUE(fs::is_empty(h.home.at(kAeCache))) << "every folder of the chain went too";
}

TEST(ClearTask, AFileSystemMountedInsideACacheIsLeftWhole) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/25.0/own.bin", kMB);
    h.home.makeDir(kAeCache + "/25.0/mounted");
    h.home.makeFile("elsewhere/precious.bin", 3 * kMB);
    // Declared after the harness and therefore destroyed before it, so the mount object goes first
    // and the home it points into goes later.
    const testing::BindMount mount(h.home.at("elsewhere"), h.home.at(kAeCache + "/25.0/mounted"));
    // The message reads errno, so nothing that could change it may come between the attempt to
    // mount and this line.
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
    h.scanToCompletion();

    // 1 MB is own.bin alone. The 3 MB behind the mount are left out of the count as well as left
    // on disk.
    EXPECT_EQ(clearAfterEffects(h), kMB);
    EXPECT_TRUE(fs::exists(h.home.at("elsewhere/precious.bin"))) << "nothing on the mounted side is touched";
    EXPECT_TRUE(fs::is_directory(h.home.at(kAeCache + "/25.0/mounted")));
    EXPECT_FALSE(fs::exists(h.home.at(kAeCache + "/25.0/own.bin")));
    const std::string line =
        h.home.at(kAeCache + "/25.0/mounted") + ": another file system is mounted here; not cleared";
    EXPECT_EQ(std::ranges::count(h.state().purgeErrors, line), 1) << "told by measuring, not again by verifying";
}

// A file that a program holds open stays and is counted as left, and its folder stays with it.
TEST(ClearTask, LeavesFilesInUseInPlaceAndSaysHowMany) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/25.0/a/one.bin", kMB);
    const std::string held = h.home.makeFile(kAeCache + "/25.0/b/held.bin", 2 * kMB);
    h.home.makeFile(kAeCache + "/25.0/b/other.bin", kMB);
    // This entry is what makes held.bin count as in use. It is added before the clear so that the
    // clear finds it.
    h.processes.addDescriptor(300, 7, held);
    h.scanToCompletion();

    clearAfterEffects(h);

    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(h.home.at(kAeCache + "/25.0/a")));
    EXPECT_FALSE(fs::exists(h.home.at(kAeCache + "/25.0/b/other.bin")));
    EXPECT_EQ(h.state().cleanupProgress.inUseFiles, 1);
    EXPECT_EQ(h.state().cleanupProgress.remainingBytes, 2 * kMB);
    EXPECT_EQ(h.state().filesInUse, std::vector<std::string>{held});
    EXPECT_TRUE(h.state().purgeErrors.empty()) << "a folder kept for a file in use is no problem";
    // Of 4 MB in three files, the held 2 MB stay. The text reports them as remaining and as kept,
    // without the wording for files that could not be cleared.
    EXPECT_EQ(h.state().lastResult,
              "Removed 2.0 MB \u00b7 2 files\nVerified 2.0 MB remaining \u00b7 1 file in use kept");
}

TEST(ClearTask, ResultTextCountsFilesAndNamesTheFilesInUseWithinTwoLines) {
    struct Case {
        std::int64_t removed;
        std::int64_t inUse;
        bool hadProblems;
        const char* expected;
    } cases[] = {
        {1, 0, false, "Removed 1.0 KB \u00b7 1 file\nVerified 3.0 KB remaining"},
        {2, 0, false, "Removed 1.0 KB \u00b7 2 files\nVerified 3.0 KB remaining"},
        {0, 0, false, "Removed 1.0 KB \u00b7 0 files\nVerified 3.0 KB remaining"},
        {1, 2, false, "Removed 1.0 KB \u00b7 1 file\nVerified 3.0 KB remaining \u00b7 2 files in use kept"},
        {1, 0, true, "Removed 1.0 KB; some files could not be cleared"},
        {1, 1, true, "Removed 1.0 KB; some files could not be cleared\n1 file in use kept"},
    };
    for (const auto& c : cases) {
        // The text is made from the record alone, so no clear is needed. The byte figures stay at
        // 1024 and 3072 while the counts vary, which isolates singular, plural and zero.
        CleanupProgress record;
        record.removedBytes = 1024;
        record.removedFiles = c.removed;
        record.remainingBytes = 3072;
        record.inUseFiles = c.inUse;
        // With problems the verified line is dropped and a note about files in use takes its
        // place, so the text stays within two lines.
        EXPECT_EQ(clearResultText(record, c.hadProblems), c.expected)
            << c.removed << " " << c.inUse << " " << c.hadProblems;
    }
}

TEST(ClearTask, IgnoresRequestsWhileClearingOrWithNothingToClear) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/a.bin", kMB);
    // An installed application without a cache folder: it is listed, but has no items.
    h.home.makeDir("Applications/Adobe Photoshop 2025");
    h.scanToCompletion();

    int ignoredCompletions = 0;
    // The generic lambda accepts whatever arguments a completion gets, as a call of any form would
    // be wrong here.
    h.manager->purgeAppCaches(appNamed(h.state(), "Photoshop"), [&](auto&&...) { ++ignoredCompletions; });
    EXPECT_FALSE(h.state().isClearing) << "an application without items clears nothing";

    h.manager->purgeAll();
    ASSERT_TRUE(h.state().isClearing);
    // This request arrives while the first clear runs. It is dropped together with its completion,
    // not queued for later.
    h.manager->purgeAll([&](std::uint64_t) { ++ignoredCompletions; });
    h.waitForClear();
    // Runs what is still waiting in the queue, so a completion that arrived late would be counted
    // too.
    h.queue.runPending();
    EXPECT_EQ(ignoredCompletions, 0);
}

// A dry run plans as the clear does, each folder once, and leaves both the files and the published
// state as they were.
TEST(ClearPreview, PlansEachFolderOnceAndChangesNothing) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/25.0/a/one.bin", 3 * kMB);
    h.home.makeFile(kAeCache + "/two.bin", kMB);
    h.scanToCompletion();
    std::vector<CacheItem> items = appNamed(h.state(), "After Effects").cacheItems;
    ASSERT_EQ(items.size(), 1u);
    const std::string inner = h.home.at(kAeCache + "/25.0");
    // A folder inside the first item. It must be folded into that one, or its 3 MB would be
    // counted twice and the total would read 7 MB instead of 4.
    items.push_back(CacheItem{"Inner", inner, 3 * kMB, testing::measuredIdentity(inner)});
    // A folder that does not exist still gets its own entry in the preview, with 0 bytes and one
    // error, so the user learns of it.
    items.push_back(CacheItem{"Missing", h.home.at("nothing"), 1});
    int observed = 0;
    // Added after the scan, whose own publishes would otherwise raise the count.
    h.manager->addObserver([&] { ++observed; });
    const std::vector<AdobeApp> appsBefore = h.state().apps;

    std::optional<ClearPreview> preview;
    h.manager->previewPurge(items, [&](ClearPreview planned) { preview = std::move(planned); });
    ASSERT_TRUE(h.queue.runUntil([&] { return preview.has_value(); }));

    // In the clear's order: the shorter path first.
    ASSERT_EQ(preview->items.size(), 2u) << "the folder inside the first counts with it";
    EXPECT_EQ(preview->items[0].name, "Missing");
    EXPECT_EQ(preview->items[0].bytes, 0u);
    EXPECT_EQ(preview->items[0].errors.size(), 1u);
    EXPECT_EQ(preview->items[1].name, items[0].name);
    EXPECT_EQ(preview->items[1].path, h.home.at(kAeCache));
    EXPECT_EQ(preview->items[1].bytes, 4 * kMB);
    EXPECT_EQ(preview->items[1].files, 2u);
    EXPECT_TRUE(preview->items[1].errors.empty());
    EXPECT_EQ(preview->totalBytes, 4 * kMB);
    EXPECT_EQ(preview->totalFiles, 2u);
    EXPECT_TRUE(preview->hasProblems());
    EXPECT_TRUE(fs::exists(h.home.at(kAeCache + "/25.0/a/one.bin")));
    EXPECT_TRUE(fs::exists(h.home.at(kAeCache + "/two.bin")));
    EXPECT_EQ(observed, 0) << "a dry run publishes nothing";
    EXPECT_FALSE(h.state().isClearing);
    EXPECT_EQ(h.state().apps, appsBefore);
}

TEST(ClearTask, EntriesAlreadyGoneWhenTheirTurnComesAreNeitherRemovedHereNorProblems) {
    // What another clear of the same home, running at the same time, does to this one.
    std::vector<std::string> gone{kAeCache + "/gone.bin", kAeCache + "/sub/gone.bin", kAeCache + "/goneFolder"};
    // The hook must be passed to the harness's constructor, before the harness has a home to point
    // to. The pointer is filled in right after, well before a clear can reach the hook.
    testing::TempHome* home = nullptr;
    ManagerHarness h([&](CleanupPhase phase) {
        // By the clearing phase the plan is made but nothing has been removed yet, so the entries
        // deleted here are ones the clear still expects to find.
        if (phase != CleanupPhase::clearing) return;
        for (const std::string& relative : gone) fs::remove_all(home->at(relative));
    });
    home = &h.home;
    h.home.makeFile(kAeCache + "/gone.bin", kMB);
    h.home.makeFile(kAeCache + "/sub/gone.bin", kMB);
    h.home.makeFile(kAeCache + "/goneFolder/inside/a.bin", kMB);
    h.home.makeFile(kAeCache + "/stays.bin", kMB);
    h.scanToCompletion();

    // Four files were planned, but only stays.bin is removed by this clear. The other three are
    // not credited to it, though they are gone.
    EXPECT_EQ(clearAfterEffects(h), kMB);

    EXPECT_EQ(h.state().lastResult, "Removed 1.0 MB \u00b7 1 file\nVerified 0 B remaining");
    EXPECT_THAT(h.state().purgeErrors, ::testing::IsEmpty());
    // The folders "sub" and "goneFolder" are covered too: the first is removed by the clear, the
    // second was already missing, and neither leaves a line.
    EXPECT_TRUE(fs::is_empty(h.home.at(kAeCache)));
}

TEST(ClearTask, AClearSharedAmongThreadsListsEachFailedFileOnce) {
    // Enough files for several removal threads; every 97th becomes a folder once the plan is made.
    constexpr int kFolders = 8;
    constexpr int kFilesPerFolder = 100;
    std::vector<std::string> replaced;
    ManagerHarness h([&](CleanupPhase phase) {
        if (phase != CleanupPhase::clearing) return;
        const std::string root = h.home.at(kAeCache);
        // Makes a plan of its own from the same folder to learn the files in it. Picking from the
        // plan avoids repeating the folder and file names of the fixture.
        const CleanupPlan plan = makeCleanupPlan(root, testing::measuredIdentity(root), nullptr);
        // With 800 files the indexes are 5, 102, 199 and so on up to 781, nine files in all.
        for (std::size_t index = 5; index < plan.files.size(); index += 97) {
            replaced.push_back(plan.pathOf(plan.files[index]));
            // A folder under the planned file's name makes its removal fail with "Is a directory",
            // a failure that needs no permissions and so occurs for any user.
            fs::remove(replaced.back());
            fs::create_directory(replaced.back());
        }
    });
    for (int folder = 0; folder < kFolders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            h.home.makeFile(kAeCache + "/d" + std::to_string(folder) + "/f" + std::to_string(file), kMB);
    h.scanToCompletion();

    const auto received = clearAfterEffects(h);

    std::vector<std::string> expected;
    for (const std::string& path : replaced) expected.push_back(path + ": Is a directory");
    // The threads finish in no fixed order, so the lines are compared without order. The
    // comparison still fails if a line is missing or listed twice.
    EXPECT_THAT(h.state().purgeErrors, ::testing::UnorderedElementsAreArray(expected));
    // 800 files less the nine replaced leave 791, at 1 MB each.
    const std::uint64_t removed = (kFolders * kFilesPerFolder - replaced.size()) * kMB;
    EXPECT_EQ(received, removed);
    EXPECT_EQ(h.state().cleanupProgress.removedFiles, std::int64_t(kFolders * kFilesPerFolder - replaced.size()));
    // The replacements are empty folders, so nothing with a size is left for the verification to
    // count.
    EXPECT_EQ(h.state().cleanupProgress.remainingBytes, 0u);
    for (const std::string& path : replaced) EXPECT_TRUE(fs::is_directory(path)) << "not planned, not removed";
}

TEST(ClearTask, AMissingFolderRemovesNothingAndGivesOneLine) {
    ManagerHarness h;
    const std::string missing = h.home.at("Library/Caches/Adobe/Gone");
    // The item goes straight to purge without a scan, because a scan would not list a folder that
    // does not exist.
    h.manager->purge({CacheItem{"Gone", missing, 5 * kMB}}, "Gone");
    h.waitForClear();
    // Must hold before the first line is read below.
    ASSERT_EQ(h.state().purgeErrors.size(), 1u);
    EXPECT_TRUE(h.state().purgeErrors[0].starts_with(missing + ": "));
    EXPECT_EQ(h.state().lastResult, "Removed 0 B; some files could not be cleared");
    EXPECT_EQ(h.state().cleanupProgress.totalBytes, 5 * kMB) << "an unplanned item keeps its last known size";
}

TEST(ClearTask, AFolderHoldingAnUndeletableFileStaysWithoutALineOfItsOwn) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/locked/inner/kept.bin", kMB);
    h.home.makeFile(kAeCache + "/free.bin", kMB);
    // Deleting a file needs write permission on its folder, not on the file. Mode 0555 takes that
    // away but still lets the folder be listed and the file measured.
    h.home.setMode(kAeCache + "/locked/inner", 0555);
    h.scanToCompletion();

    clearAfterEffects(h);

    // Both "inner" and "locked" have to stay as well, since neither is empty. They give no lines
    // because the one about the file already explains them.
    EXPECT_EQ(h.state().purgeErrors,
              std::vector<std::string>{h.home.at(kAeCache + "/locked/inner/kept.bin") + ": Permission denied"});
    EXPECT_TRUE(fs::exists(h.home.at(kAeCache + "/locked/inner/kept.bin")));
    EXPECT_FALSE(fs::exists(h.home.at(kAeCache + "/free.bin")));
    EXPECT_EQ(h.state().cleanupProgress.remainingBytes, kMB) << "verification counts what is left";
}

TEST(ClearTask, VerificationCountsFilesThatAppearDuringTheClear) {
    testing::TempHome* home = nullptr;
    ManagerHarness h([&](CleanupPhase phase) {
        // The removals are over when this phase is reached, so the new file can only be noticed by
        // the count that follows.
        if (phase == CleanupPhase::verifying) home->makeFile(kAeCache + "/late.bin", 2 * kMB);
    });
    home = &h.home;
    h.home.makeFile(kAeCache + "/early.bin", kMB);
    h.scanToCompletion();

    clearAfterEffects(h);

    EXPECT_TRUE(fs::exists(h.home.at(kAeCache + "/late.bin"))) << "not planned, not removed";
    // The new 2 MB are reported as remaining, but as nothing failed, the ordinary wording is kept.
    EXPECT_EQ(h.state().lastResult, "Removed 1.0 MB \u00b7 1 file\nVerified 2.0 MB remaining");
}

TEST(ClearTask, RemovedAndRemainingFollowTheSizesTheClearMeasured) {
    // The clear measures every file itself just before removing; a file that grows in between
    // counts with the size measured.
    std::string growing;
    ManagerHarness h([&](CleanupPhase phase) {
        // Grows the file from 1 MB to 3 MB once it has been measured. The removed total stays at 1
        // + 1 = 2 MB, where asking for the size again at removal would give 4.
        if (phase == CleanupPhase::clearing) fs::resize_file(growing, 3 * kMB);
    });
    growing = h.home.makeFile(kAeCache + "/grows.bin", kMB);
    h.home.makeFile(kAeCache + "/steady.bin", kMB);
    h.scanToCompletion();

    const auto received = clearAfterEffects(h);

    EXPECT_EQ(received, 2 * kMB);
    EXPECT_EQ(h.state().cleanupProgress.totalBytes, 2 * kMB);
    EXPECT_EQ(h.state().cleanupProgress.removedBytes, 2 * kMB);
    // Verification measures what is on disk instead of subtracting, so the growth leaves no
    // difference behind.
    EXPECT_EQ(h.state().cleanupProgress.remainingBytes, 0u);
    EXPECT_FALSE(fs::exists(growing));
}

TEST(ClearTask, ObserversSeeThePhasesInOrderAndThrottledProgress) {
    ManagerHarness h;
    for (int i = 0; i < 300; ++i)
        h.home.makeFile(kAeCache + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i), 10);
    h.home.makeFile("Library/Caches/Adobe/Photoshop/p.bin", 10);
    h.scanToCompletion();

    using Step = std::pair<CleanupPhase, std::string>;
    std::vector<Step> steps;
    int progressChanges = 0;
    CleanupProgress last;
    // Registered after the scan, so the steps recorded here belong to the clear.
    h.manager->addObserver([&] {
        const auto& progress = h.state().cleanupProgress;
        // Publishes that leave the progress unchanged are skipped, so progressChanges counts real
        // changes only.
        if (progress == last) return;
        ++progressChanges;
        const Step step{progress.phase, progress.targetName};
        // Repeats of the same phase and target are merged, leaving one step per change. A target
        // may come back later, as After Effects does.
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        last = progress;
    });
    bool finished = false;
    h.manager->purgeAll([&](std::uint64_t) { finished = true; });
    h.waitForClear();

    EXPECT_TRUE(finished);
    // Items go shortest resolved path first, so Photoshop's folder comes before After
    // Effects'. The clock stands still: only forced publishes and the first publish of the
    // clearing phase go out, so After Effects' removals are throttled away and its folders show.
    const std::vector<Step> expected = {
        {CleanupPhase::measuring, "All caches"},    {CleanupPhase::measuring, "Photoshop"},
        {CleanupPhase::measuring, "After Effects"}, {CleanupPhase::clearing, "After Effects"},
        {CleanupPhase::clearing, "Photoshop"},      {CleanupPhase::finishing, "Photoshop"},
        {CleanupPhase::finishing, "After Effects"}, {CleanupPhase::verifying, "After Effects"},
        {CleanupPhase::idle, "After Effects"},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_LT(progressChanges, 15) << "never one publish per file";
    // The 300 files of After Effects and the single one of Photoshop: throttling thins out the
    // publishes, not the final count.
    EXPECT_EQ(h.state().cleanupProgress.removedFiles, 301);
}

TEST(ClearTask, ElapsedSecondsFollowTheTimerAndTheLargerValueWins) {
    // Declared before the harness, so it is destroyed after it. The hook refers to the gate and
    // must not outlive it.
    testing::PhaseGate gate;
    ManagerHarness h([&](CleanupPhase phase) { gate.reached(phase); });
    h.home.makeFile(kAeCache + "/a.bin", kMB);
    h.scanToCompletion();
    // Set after the scan and before the clear starts, so the clear is sure to meet the gate and
    // stop there.
    gate.holdAt(CleanupPhase::clearing);
    h.manager->purgeAppCaches(appNamed(h.state(), "After Effects"));
    ASSERT_TRUE(h.queue.runUntil([&] { return h.state().cleanupProgress.phase == CleanupPhase::clearing; }));

    // The clear stands at the gate while the harness's clock moves, so the three seconds can only
    // come from the timer.
    h.queue.advance(3s);
    EXPECT_EQ(h.state().cleanupProgress.elapsedSeconds, 3);
    gate.release();
    h.waitForClear();
    // The end step publishes progress too, and must not replace the 3 seconds already shown with a
    // smaller value.
    EXPECT_EQ(h.state().cleanupProgress.elapsedSeconds, 3);
    h.queue.advance(5s);
    EXPECT_EQ(h.state().cleanupProgress.elapsedSeconds, 3) << "the timer ends with the clear";
}

TEST(ClearTask, AFolderSwappedForALinkBetweenPlanningAndRemovalLeavesTheTargetIntact) {
    testing::TempHome* home = nullptr;
    ManagerHarness h([&](CleanupPhase phase) {
        if (phase != CleanupPhase::clearing) return;
        // The folder is replaced by a link of the same name. The planned paths still lead to
        // files, but now to those in "sentinels".
        fs::remove_all(home->at(kAeCache + "/sub"));
        home->makeSymlink(kAeCache + "/sub", home->at("sentinels"));
    });
    home = &h.home;
    // The names are the same on both sides. With other names, a removal that followed the link
    // would find nothing and the test would pass for the wrong reason.
    for (const char* name : {"a.bin", "b.bin"}) {
        h.home.makeFile(kAeCache + "/sub/" + name, kMB);
        h.home.makeFile(std::string("sentinels/") + name, kMB);
    }
    h.scanToCompletion();

    clearAfterEffects(h);

    for (const char* name : {"a.bin", "b.bin"}) EXPECT_TRUE(fs::exists(h.home.at(std::string("sentinels/") + name)));
    // The planned files could not be removed where they were planned, so the clear must say so
    // instead of reporting a full success.
    EXPECT_FALSE(h.state().purgeErrors.empty());
    EXPECT_TRUE(h.state().lastResult.ends_with("; some files could not be cleared"));
}

TEST(ClearTask, AnAncestorSwappedForALinkBetweenScanAndClearLeavesTheOtherTreeAlone) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/cache.bin", kMB);
    h.home.makeFile("elsewhere/Adobe/After Effects/precious.bin", 2 * kMB);
    h.scanToCompletion();
    const std::string root = h.home.at(kAeCache);
    // Confirms that the listed item has exactly this path, which the clear will use and the
    // expected line repeats.
    ASSERT_EQ(appNamed(h.state(), "After Effects").cacheItems.at(0).path, root);

    fs::rename(h.home.at("Library/Caches/Adobe"), h.home.at("Library/Caches/Adobe.kept"));
    // The cache's path still leads to a folder after this, though to a different one. The path
    // alone does not reveal the change; the identity recorded by the scan does.
    h.home.makeSymlink("Library/Caches/Adobe", h.home.at("elsewhere/Adobe"));
    // The whole item is refused, so nothing is removed either in the folder behind the link or in
    // the one moved aside.
    EXPECT_EQ(clearAfterEffects(h), 0u);

    EXPECT_TRUE(fs::exists(h.home.at("elsewhere/Adobe/After Effects/precious.bin")));
    EXPECT_TRUE(fs::exists(h.home.at("Library/Caches/Adobe.kept/After Effects/cache.bin")));
    EXPECT_EQ(h.state().purgeErrors,
              std::vector<std::string>{root + ": moved or replaced since it was measured; left alone"});
}

TEST(ClearTask, ACacheFolderRenamedAwayDuringTheClearIsNotEmptiedAtItsNewPlace) {
    testing::TempHome* home = nullptr;
    ManagerHarness h([&](CleanupPhase phase) {
        if (phase != CleanupPhase::clearing) return;
        // A descriptor opened earlier would follow the folder to its new place, so having it open
        // is no proof that it is still the cache. Its path has to be checked again before files
        // go.
        fs::rename(home->at(kAeCache), home->at("Documents/kept-cache"));
        // Creates a new folder at the old path. The path therefore exists, and the clear must
        // notice that it is not the folder it planned.
        home->makeFile(kAeCache + "/new.bin", kMB);
    });
    home = &h.home;
    // The rename in the hook needs this folder to exist already.
    h.home.makeDir("Documents");
    for (int file = 0; file < 200; ++file) h.home.makeFile(kAeCache + "/d/f" + std::to_string(file), 1024);
    h.scanToCompletion();

    EXPECT_EQ(clearAfterEffects(h), 0u);

    // Counts the regular files at the new place, so a partial removal among the 200 would show.
    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(h.home.at("Documents/kept-cache/d")))
        kept += entry.is_regular_file();
    EXPECT_EQ(kept, 200u) << "nothing removed at the new place";
    EXPECT_TRUE(fs::exists(h.home.at(kAeCache + "/new.bin"))) << "nor in the folder now at the old path";
    const std::string root = h.home.at(kAeCache);
    EXPECT_EQ(h.state().purgeErrors,
              std::vector<std::string>{root + ": moved or replaced since it was measured; left alone"});
}

TEST(ClearTask, LeavesNoDescriptorOpenAlsoAfterFailures) {
    ManagerHarness h;
    h.home.makeFile(kAeCache + "/a/b/c.bin", kMB);
    h.scanToCompletion();
    // Counted after the scan, so descriptors opened by the harness and the scan up to here are in
    // both counts.
    const int before = testing::openDescriptorCount();
    clearAfterEffects(h);
    // Two ways for an item to fail: a path that does not exist, and one that names a file where a
    // folder is expected. Each gives one line, and neither may leave a descriptor open.
    h.manager->purge({CacheItem{"Missing", h.home.at("nothing"), 1}, CacheItem{"File", h.home.makeFile("file", 5), 5}},
                     "Broken");
    h.waitForClear();
    EXPECT_EQ(h.state().purgeErrors.size(), 2u);
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

TEST(ClearTask, QuittingDuringAClearStopsAfterTheEntryAtHandAndPublishesNothingMore) {
    // The clear is held as it starts the first item's folders, until the quit has begun.
    std::vector<CleanupPhase> reached;
    // Atomic because the hook sets it on the clear's thread while the test's thread polls it.
    std::atomic<bool> held = false;
    ManagerHarness h([&](CleanupPhase phase) {
        reached.push_back(phase);
        if (phase != CleanupPhase::finishing) return;
        // Set before the post below, so the wait finds the flag raised when the posted call wakes
        // it.
        held = true;
        h.queue.post([] {}); // wakes the main queue's wait for `held`
        while (!h.manager->isShuttingDown()) std::this_thread::sleep_for(1ms);
    });
    h.home.makeFile("caches/one/sub/a.bin", kMB);
    h.home.makeFile("caches/second/sub/b.bin", kMB);
    int observed = 0;
    h.manager->addObserver([&] { ++observed; });
    bool completed = false;
    h.manager->purge(
        {CacheItem{"One", h.home.at("caches/one"), kMB, testing::measuredIdentity(h.home.at("caches/one"))},
         CacheItem{"Second", h.home.at("caches/second"), kMB, testing::measuredIdentity(h.home.at("caches/second"))}},
        "Both", [&](std::uint64_t) { completed = true; });
    // From here on the first item's files are gone and its folders are next, a known point at
    // which to quit.
    ASSERT_TRUE(h.queue.runUntil([&] { return held.load(); }));

    h.manager->shutDown();
    // Taken right after the shutdown, so a publish from here on shows as a difference.
    const int observedAtQuit = observed;
    const PublishedState stateAtQuit = h.state();
    // Running the queue and then moving the clock gives both calls already posted and timers the
    // chance to publish. Neither may do so now.
    h.queue.runPending();
    h.queue.advance(5s);

    EXPECT_EQ(observed, observedAtQuit) << "nothing more is published, also what was already on its way";
    EXPECT_EQ(h.state().cleanupProgress, stateAtQuit.cleanupProgress);
    // The end step was not published, so the state stays as the quit found it: still clearing,
    // with no result text.
    EXPECT_TRUE(h.state().isClearing);
    EXPECT_TRUE(h.state().lastResult.empty());
    EXPECT_FALSE(completed);
    // The list ends with the first item's finishing phase. A second clearing phase or a verifying
    // one would mean that the clear went on after the quit.
    EXPECT_EQ(reached,
              (std::vector<CleanupPhase>{CleanupPhase::measuring, CleanupPhase::clearing, CleanupPhase::finishing}));
    EXPECT_FALSE(fs::exists(h.home.at("caches/one/sub/a.bin"))) << "the held item's files were removed";
    EXPECT_TRUE(fs::is_directory(h.home.at("caches/one/sub"))) << "its folders stay";
    EXPECT_TRUE(fs::exists(h.home.at("caches/second/sub/b.bin"))) << "the next item is never touched";
}

} // namespace
} // namespace vantora
