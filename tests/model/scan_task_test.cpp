/*
 * Builds a small home folder and a fake process table, has a CacheManager scan them, and compares
 * the state it publishes with the exact rows, sizes and flags expected. Most tests go through
 * ManagerHarness: they lay out files and processes, ask for a scan or start the refresh, then run
 * the main queue until isScanning is false and only then read the results. The tests of the
 * refresh move time by hand, one second for one tick. Those that mix scans with clears also check
 * which of the two gives way, and a phase gate holds a clear still where the state in the middle
 * of it matters.
 */
#include "inventory/cache_records.h"
#include "platform/posix_error.h"
#include "support/manager_harness.h"
#include "support/phase_gate.h"
#include "support/watch_count.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using testing::appNamed;
using testing::ManagerHarness;

// The 64-bit type keeps products such as 3 * kMB in the unsigned type that item sizes are compared
// in.
constexpr std::uint64_t kMB = 1024 * 1024;

// Keeps the published order, so comparing the result with a whole vector also catches a wrong
// order, a missing row or an extra one.
std::vector<std::string> appNames(const PublishedState& state) {
    std::vector<std::string> names;
    for (const auto& app : state.apps) names.push_back(app.appName);
    return names;
}

// Adobe's common preferences, naming `folder` as the folder of the media cache.
void writeMediaCacheFolder(const testing::TempHome& home, const std::string& folder) {
    // The folder goes into the XML as it is, without escaping, so callers must pass paths free of
    // `&` and `<`.
    home.writeFile("Library/Preferences/com.adobe.common.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>Media Cache</key><dict><key>FolderPath</key><string>" +
                       folder + "</string></dict></dict></plist>\n");
}

TEST(Scan, ListsInstalledRunningAndCachedApplicationsInTableOrder) {
    ManagerHarness h;
    h.home.makeDir("Applications/Adobe Photoshop 2025");                       // installed, no caches
    h.home.makeFile("Library/Caches/Adobe/After Effects/25.0/a.bin", 3 * kMB); // caches only
    // The last argument counts units of 1024 bytes: 524288 here stands for 536,870,912 bytes of
    // live memory.
    h.processes.add(
        401,
        {"/Applications/Adobe Premiere Pro 2025/Adobe Premiere Pro 2025.app/Contents/MacOS/Adobe Premiere Pro 2025"},
        524288);
    h.processes.add(402, {"/Applications/Adobe Media Encoder 2025/Helper Premiere Pro Media Encoder"}, 1000);
    // Commands whose arguments name an application are not that application.
    h.processes.add(403, {"/usr/bin/du", "-sb", h.home.at("Library/Caches/Adobe/After Effects")}, 2000);
    // The 3000 units here and the 4000 of the next process must stay out of Premiere Pro's sum
    // below, although the next one even has the full application name as an argument of its own.
    h.processes.add(404, {"grep", "Premiere"}, 3000);
    h.processes.add(405, {"/usr/bin/vantora", "clear", "--app", "Premiere Pro"}, 4000);
    // The argument is a path with Photoshop in its file name; Photoshop must still come out as not
    // running.
    h.processes.add(406, {"/usr/bin/less", h.home.at("Adobe Photoshop notes.txt")}, 8);

    h.scanToCompletion();

    const auto& state = h.state();
    // The expected order is neither alphabetical nor that of the set-up, where Photoshop came
    // first. Each of the four got here by different evidence: a cache folder, a process, an
    // installed folder, a helper's command.
    EXPECT_EQ(appNames(state),
              (std::vector<std::string>{"After Effects", "Premiere Pro", "Photoshop", "Media Encoder"}));
    const AdobeApp& premiere = appNamed(state, "Premiere Pro");
    EXPECT_TRUE(premiere.isRunning);
    EXPECT_TRUE(premiere.cacheItems.empty());
    // A process whose command names two applications counts for both.
    EXPECT_EQ(premiere.liveRAMBytes, (524288u + 1000u) * 1024u);
    EXPECT_EQ(appNamed(state, "Media Encoder").liveRAMBytes, 1000u * 1024u);
    EXPECT_FALSE(appNamed(state, "Photoshop").isRunning);
    EXPECT_FALSE(appNamed(state, "After Effects").isRunning);
    // An ASSERT, because the next line indexes the first item and must not run on an empty list.
    ASSERT_EQ(appNamed(state, "After Effects").cacheItems.size(), 1u);
    EXPECT_EQ(appNamed(state, "After Effects").cacheItems[0].size, 3 * kMB);
    // No preferences were written in this home, so the limit has to be absent and not zero.
    EXPECT_FALSE(appNamed(state, "Photoshop").diskCacheLimitGB.has_value());
    EXPECT_TRUE(state.hasCompletedScan);
    EXPECT_FALSE(state.showsScanActivity);
    EXPECT_GT(state.systemMemory.totalRAM, 0u);
    EXPECT_GT(state.totalRAMGB, 0.0);
}

TEST(Scan, ListsEveryFolderOnceUnderTheFirstApplicationThatReachesIt) {
    ManagerHarness h;
    // "Premiere Pro After Effects Cache" matches both After Effects and Premiere Pro.
    h.home.makeFile("Library/Caches/Adobe/Premiere Pro After Effects Cache/x.bin", 2 * kMB);
    // Adobe's common preferences put a media cache inside Premiere Pro's own cache folder.
    h.home.makeFile("Library/Caches/Adobe/Premiere Pro/Media Cache Files/y.cfa", 5 * kMB);
    // The preferences name the parent folder, so the media cache they lead to is the "Media Cache
    // Files" folder made above, whose 5 MB already count as part of Premiere Pro's item.
    writeMediaCacheFolder(h.home, h.home.at("Library/Caches/Adobe/Premiere Pro"));

    h.scanToCompletion();

    const auto& state = h.state();
    ASSERT_EQ(appNamed(state, "After Effects").cacheItems.size(), 1u);
    EXPECT_EQ(appNamed(state, "After Effects").cacheItems[0].name, "Premiere Pro After Effects Cache");
    std::vector<std::string> premiere;
    for (const auto& item : appNamed(state, "Premiere Pro").cacheItems) premiere.push_back(item.name);
    // The exact list proves two things: the folder that matches both names is not repeated here,
    // and the media cache inside this folder gets no item of its own.
    EXPECT_EQ(premiere, std::vector<std::string>{"Premiere Pro"});
    EXPECT_TRUE(state.sharedCaches.empty()) << "the shared folder lies inside an application's folder";
}

TEST(Scan, AFolderPathUpFromALinkIsTheFolderTheSystemOpens) {
    ManagerHarness h;
    h.home.makeFile("Library/Caches/Adobe/Premiere Pro/Media Cache Files/y.cfa", 5 * kMB);
    h.home.makeDir("Library/Caches/Adobe/Premiere Pro/Peaks");
    // The link's target is Peaks, so ".." taken after following the link is Peaks' parent, the
    // Premiere Pro folder.
    h.home.makeSymlink("elsewhere/link", h.home.at("Library/Caches/Adobe/Premiere Pro/Peaks"));
    // Read as text, "elsewhere/link/.." would be "elsewhere"; the system takes it to Premiere
    // Pro's own cache folder, so the media cache lies inside that.
    writeMediaCacheFolder(h.home, h.home.at("elsewhere/link/.."));

    h.scanToCompletion();

    const auto& state = h.state();
    const AdobeApp& premiere = appNamed(state, "Premiere Pro");
    ASSERT_EQ(premiere.cacheItems.size(), 1u);
    // Peaks is empty, so the 5 MB are y.cfa alone; counting the media cache a second time would
    // show up as another item or a shared cache.
    EXPECT_EQ(premiere.cacheItems[0].size, 5 * kMB);
    EXPECT_TRUE(state.sharedCaches.empty()) << "the same bytes are not listed twice";
}

TEST(Scan, ANulInTheDiskCacheFolderValueNeverMakesTheHomeACacheRoot) {
    ManagerHarness h;
    h.home.makeFile("Library/Caches/Adobe/After Effects/a.bin", kMB);
    // Everything that must outlive both clears. "Disk Cache - In The Home" is named like a disk
    // cache folder, so it would be picked up if the value were cut at the NUL and read as the
    // home. The third entry is the preferences file itself, which the warning below has to name,
    // hence outside[2].
    const std::vector<std::string> outside{
        h.home.makeFile("Documents/keep.txt", 10),
        h.home.makeFile("Disk Cache - In The Home/frame.bin", 100),
        h.home.writeFile("Library/Preferences/Adobe/After Effects/25.0/Adobe After Effects 25.0 Prefs.txt",
                         "[\"Disk Cache Controls\"]\n\"Folder\" = \"" + h.home.path() + '\0' + "\"\n"),
    };

    h.scanToCompletion();
    const AdobeApp& afterEffects = appNamed(h.state(), "After Effects");
    // Only the ordinary cache folder is listed; the broken setting costs a warning, not the rest
    // of the scan.
    ASSERT_EQ(afterEffects.cacheItems.size(), 1u);
    EXPECT_EQ(afterEffects.cacheItems[0].path, h.home.at("Library/Caches/Adobe/After Effects"));
    ASSERT_EQ(h.state().scanWarnings.size(), 1u);
    EXPECT_TRUE(h.state().scanWarnings[0].starts_with(outside[2] + ": ")) << h.state().scanWarnings[0];

    // This clear has a real cache to empty, so the files checked at the end survive a clear that
    // did run.
    h.manager->purgeAll();
    h.waitForClear();
    // The same root handed to a clear directly is refused there too.
    const std::string cutAtNul = h.home.path() + '\0' + "/Disk Cache - In The Home";
    // Skips the scan and hands over a path that C functions would read as the bare home, since
    // they stop at the NUL.
    h.manager->purge({{"Disk Cache", cutAtNul, 100}}, "Disk Cache");
    h.waitForClear();
    // "Invalid argument" is the system's text for EINVAL. The list is compared whole, so the
    // refusal must be the only error left after the second clear.
    EXPECT_EQ(h.state().purgeErrors, std::vector<std::string>{problemLine(cutAtNul, "Invalid argument")});
    for (const std::string& file : outside) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST(Scan, FirstSilentRequestIsShownAndLaterRequestsOnlyRaiseActivity) {
    ManagerHarness h;
    // The argument says whether the scan should be shown; false asks for a silent one.
    h.manager->scan(false);
    EXPECT_TRUE(h.state().isScanning);
    EXPECT_TRUE(h.state().showsScanActivity) << "the first scan is always shown";
    // Asserted, since the checks that follow mean nothing while the scan is still under way.
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    EXPECT_EQ(h.scansStarted(), 1);

    h.manager->scan(false);
    EXPECT_FALSE(h.state().showsScanActivity) << "later silent scans stay silent";
    h.manager->scan(true); // during the running scan: starts nothing, shows activity
    EXPECT_TRUE(h.state().showsScanActivity);
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    // Three requests, two scans: the shown request only joined the silent scan that was already
    // running.
    EXPECT_EQ(h.scansStarted(), 2);
    EXPECT_FALSE(h.state().showsScanActivity);
}

TEST(Scan, RefreshTimerStartsOneScanAndTicksUntilStopped) {
    ManagerHarness h;
    h.manager->startRefreshing();
    // The second start has to change nothing, neither adding a scan now nor a second timer that
    // would double the ticks later.
    h.manager->startRefreshing();
    EXPECT_TRUE(h.manager->isRefreshing());
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    EXPECT_EQ(h.scansStarted(), 1) << "two starts make one scan";

    // The tick's scan may already have completed by the time `advance` returns, so what it
    // looked like at its start is recorded as it happens.
    bool sawSilentScan = false;
    // `|=` keeps the flag once it is set; the observer also runs after the scan has ended, when
    // the condition is false again.
    h.manager->addObserver([&] { sawSilentScan |= h.state().isScanning && !h.state().showsScanActivity; });
    h.queue.advance(1s); // one tick: one silent scan
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    EXPECT_TRUE(sawSilentScan);
    EXPECT_EQ(h.scansStarted(), 2);

    h.manager->stopRefreshing();
    EXPECT_FALSE(h.manager->isRefreshing());
    // Five seconds would be five ticks, so a timer that was still alive would raise the scan
    // count.
    h.queue.advance(5s);
    EXPECT_FALSE(h.state().isScanning);
    EXPECT_EQ(h.scansStarted(), 2);
}

// A one-shot scan leaves nothing behind; only the refresh watches the folders it measured, so
// that its later scans reuse them.
TEST(Scan, OnlyTheRefreshWatchesFolders) {
    ManagerHarness h;
    h.home.makeFile("Library/Caches/Adobe/After Effects/25.0/a/b.bin", kMB);
    // Taken once the harness exists, so watches already present by then do not count as left
    // behind by the scan.
    const int before = testing::watchCount();
    h.scanToCompletion();
    EXPECT_EQ(testing::watchCount(), before);

    h.manager->startRefreshing();
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    EXPECT_GT(testing::watchCount(), before);
    h.manager->stopRefreshing();
}

TEST(Scan, AClearDuringAScanCancelsItAndKeepsTheShownInventory) {
    ManagerHarness h;
    h.home.makeFile("Library/Caches/Adobe/After Effects/old.bin", 2 * kMB);
    h.scanToCompletion();
    // A copy, not a reference: it is still needed after the state has moved on, as the argument of
    // the clear.
    const auto before = h.state().apps;
    // This is what the cancelled scan would have found. If Photoshop appeared in the rows at the
    // end, that scan had published after all.
    h.home.makeFile("Library/Caches/Adobe/Photoshop/new.bin", 2 * kMB);

    h.manager->scan(true);
    h.manager->purgeAppCaches(before[0]);
    EXPECT_TRUE(h.state().isScanning) << "stays true until the cancelled scan reports back";
    EXPECT_TRUE(h.state().isClearing);
    EXPECT_FALSE(h.state().showsScanActivity);
    // Asked for during the clear and dropped, so the count below stays at two: the completed scan
    // and the cancelled one.
    h.manager->scan(true);

    h.waitForClear();
    EXPECT_EQ(h.scansStarted(), 2) << "no scan starts during a clear";
    EXPECT_FALSE(h.state().isScanning);
    EXPECT_EQ(appNames(h.state()), std::vector<std::string>{"After Effects"}) << "the cancelled scan published nothing";
    // The row and its item stay listed. Only the size falls, from 2 MB to 0.
    EXPECT_EQ(h.state().apps[0].cacheItems[0].size, 0u) << "only the sizes the clear lowered changed";
}

// The refresh's silent scans reuse what did not change; what they publish must still be exact
// after every change, a clear included.
TEST(Scan, SilentRefreshesPublishExactSizesAfterEveryChange) {
    ManagerHarness h;
    const std::string cache = "Library/Caches/Adobe/After Effects";
    h.home.makeFile(cache + "/25.0/a.bin", 3 * kMB);
    h.home.makeFile(cache + "/25.0/deep/er/b.bin", kMB);
    h.home.makeFile("Downloads/moved/in.bin", 2 * kMB);
    h.manager->startRefreshing();
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    // Reads the current state at each call and adds up the items of all applications; shared
    // caches are not part of the sum.
    const auto publishedSize = [&] {
        std::uint64_t size = 0;
        for (const auto& app : h.state().apps)
            for (const auto& item : app.cacheItems) size += item.size;
        return size;
    };
    // 3 MB and 1 MB in the cache. The 2 MB in Downloads lie outside it and count only once a step
    // below moves them in.
    ASSERT_EQ(publishedSize(), 4 * kMB);

    // The steps build on one another, so their order is fixed: 4 MB + 5 bytes, then 6 MB + 5 as
    // a.bin grows from 3 to 5 MB, then 5 MB as "deep" goes with b.bin and c.bin, then 7 MB, 0, and
    // 7 bytes.
    const struct {
        const char* what;
        std::function<void()> change;
        std::uint64_t size;
    } steps[] = {
        {"a file added deep inside", [&] { h.home.makeFile(cache + "/25.0/deep/er/c.bin", 5); }, 4 * kMB + 5},
        {"a file grown", [&] { h.home.makeFile(cache + "/25.0/a.bin", 5 * kMB); }, 6 * kMB + 5},
        {"a folder removed", [&] { std::filesystem::remove_all(h.home.at(cache + "/25.0/deep")); }, 5 * kMB},
        {"a folder moved in",
         [&] { std::filesystem::rename(h.home.at("Downloads/moved"), h.home.at(cache + "/25.0/moved")); }, 7 * kMB},
        {"cleared",
         [&] {
             // Looks the application up when the step runs, so the clear gets the items as the
             // last refresh published them.
             h.manager->purgeAppCaches(appNamed(h.state(), "After Effects"));
             h.waitForClear();
         },
         0},
        {"a file written after the clear", [&] { h.home.makeFile(cache + "/26.0/new.bin", 7); }, 7},
    };
    for (const auto& step : steps) {
        step.change();
        // One second is one tick, so each change has a single silent scan in which to show.
        h.queue.advance(1s);
        ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; })) << step.what;
        EXPECT_EQ(publishedSize(), step.size) << step.what;
    }
    h.manager->stopRefreshing();
}

// While nothing touches what the last whole scan read, the refresh's ticks reuse its findings and
// read only the processes and the memory again; an application that starts, or a cache folder new
// beside the known ones, shows with the next tick.
TEST(Scan, AnIdleRefreshReusesItsFindingsUntilWhatTheyComeFromChanges) {
    ManagerHarness h;
    h.home.makeFile("Library/Caches/Adobe/After Effects/25.0/a.bin", kMB);
    h.processes.add(401, {"/Applications/Adobe After Effects 2025/Adobe After Effects 2025"}, 1000);
    h.manager->startRefreshing();
    ASSERT_TRUE(h.queue.runUntil([&] { return !h.state().isScanning; }));
    // Returns the outcome for the caller to assert, because gtest's ASSERT macros cannot be used
    // in a lambda that returns a value.
    const auto tick = [&] {
        h.queue.advance(1s);
        return h.queue.runUntil([&] { return !h.state().isScanning; });
    };

    const std::uint64_t firstFindings = h.state().findingsRevision;
    // The same process id again, with 3000 in place of 1000; the expected memory is 3000 * 1024
    // and not the sum of both.
    h.processes.add(401, {"/Applications/Adobe After Effects 2025/Adobe After Effects 2025"}, 3000);
    ASSERT_TRUE(tick());
    EXPECT_EQ(appNames(h.state()), std::vector<std::string>{"After Effects"}) << "the last findings, reused";
    EXPECT_EQ(appNamed(h.state(), "After Effects").liveRAMBytes, 3000u * 1024) << "the processes, read anew";
    EXPECT_EQ(h.state().findingsRevision, firstFindings) << "views need not look at findings that stayed";

    h.processes.add(402, {"/Applications/Adobe Premiere Pro 2025/Adobe Premiere Pro 2025"}, 1000);
    ASSERT_TRUE(tick());
    EXPECT_EQ(appNames(h.state()), (std::vector<std::string>{"After Effects", "Premiere Pro"}))
        << "an application that started running may be listed anew: a whole scan";
    EXPECT_NE(h.state().findingsRevision, firstFindings);

    // A whole scan that finds what was published (the backstop's, at the latest) leaves the
    // findings' revision as it was.
    const std::uint64_t secondFindings = h.state().findingsRevision;
    // Ticks once for each second up to and including the backstop, so at least one whole scan
    // falls within the loop even though nothing changed.
    for (auto waited = 1s; waited <= RefreshScanner::kRediscoveryBackstop; waited += 1s) ASSERT_TRUE(tick());
    EXPECT_EQ(h.state().findingsRevision, secondFindings);

    // No process goes with this folder; the cache alone has to bring up the new row.
    h.home.makeFile("Library/Caches/Adobe/Audition/c.bin", kMB);
    ASSERT_TRUE(tick());
    EXPECT_EQ(appNames(h.state()), (std::vector<std::string>{"After Effects", "Premiere Pro", "Audition"}));
    EXPECT_NE(h.state().findingsRevision, secondFindings);
    h.manager->stopRefreshing();
}

// A clock that moves 0.2 seconds each time it is read: progress reports arrive 0.2 s apart.
class SteppingClock final : public Clock {
public:
    // fetch_add returns the value before the step, so the first reading is 0.0 s, the second 0.2 s
    // and the sixth 1.0 s.
    TimePoint now() const override { return TimePoint(200ms * ticks_.fetch_add(1)); }

private:
    // Mutable because now() is const, and atomic so that readings from different threads each get
    // a time of their own.
    mutable std::atomic<int> ticks_{0};
};

TEST(Scan, ProgressGoesOutFirstThenAtMostOncePerSecond) {
    testing::TempHome home;
    for (int i = 0; i < 10; ++i) home.makeFile("Library/Caches/Adobe/Audition/f" + std::to_string(i), 1);
    // The queue runs on this clock, which nothing moves here, while the manager reads the stepping
    // one. The reads of one therefore cannot shift the times of the other.
    FakeClock mainClock;
    ManualMainQueue queue(mainClock);
    SteppingClock clock;
    const testing::FakeProcTree processes;
    auto manager =
        CacheManager::create(home.path(), std::vector<std::string>{}, {queue, clock, processes.path(), nullptr});
    std::vector<CacheScanProgress> seen;
    manager->addObserver([&] {
        // Observers are also told of changes that leave the progress alone, so only a value unlike
        // the last one is recorded.
        if (seen.empty() || seen.back() != manager->state().scanProgress) seen.push_back(manager->state().scanProgress);
    });
    manager->scan(true);
    ASSERT_TRUE(queue.runUntil([&] { return !manager->state().isScanning; }));

    // Eleven reports (the start of the root, then ten files) at 0.0, 0.2, ... 2.0 seconds: the
    // ones at 0.0, 1.0 and 2.0 are published.
    const std::string root = home.at("Library/Caches/Adobe/Audition");
    ASSERT_EQ(seen.size(), 4u); // the reset to empty, then three reports
    EXPECT_EQ(seen[1], (CacheScanProgress{root, 0, 0}));
    // The report at 1.0 s is the sixth. The first one was the start of the root, so five files of
    // one byte each have been seen and both counts are 5.
    EXPECT_EQ(seen[2], (CacheScanProgress{root, 5, 5}));
    EXPECT_EQ(seen[3], (CacheScanProgress{root, 10, 10}));
    manager->shutDown();
}

TEST(Scan, SizeIsPendingOnlyForItemsOfARunningClearWhileRemeasured) {
    // Declared before the harness, whose callback refers to it, so that it is destroyed after the
    // harness.
    testing::PhaseGate gate;
    ManagerHarness h([&](CleanupPhase phase) { gate.reached(phase); });
    h.home.makeFile("Library/Caches/Adobe/After Effects/a.bin", kMB);
    h.home.makeFile("Library/Caches/Adobe/Photoshop/b.bin", kMB);
    h.scanToCompletion();
    // Copies, so the same items can be asked about while the clear changes the published ones.
    const auto aeItems = appNamed(h.state(), "After Effects").cacheItems;
    const auto psItems = appNamed(h.state(), "Photoshop").cacheItems;
    EXPECT_FALSE(h.manager->isSizePending(aeItems)) << "no clear runs";

    // Set before the clear starts; otherwise the clear could run past this phase before anyone
    // looked.
    gate.holdAt(CleanupPhase::clearing);
    h.manager->purgeAppCaches(appNamed(h.state(), "After Effects"));
    EXPECT_TRUE(h.manager->isSizePending(aeItems)) << "measuring";
    EXPECT_FALSE(h.manager->isSizePending(psItems)) << "not part of the clear";
    EXPECT_FALSE(h.manager->isSizePending({}));
    // Waits until the published state shows the phase, because that is what the answer is checked
    // against.
    ASSERT_TRUE(h.queue.runUntil([&] { return h.state().cleanupProgress.phase == CleanupPhase::clearing; }));
    EXPECT_FALSE(h.manager->isSizePending(appNamed(h.state(), "After Effects").cacheItems))
        << "clearing with the listed size still above 0";
    // Moving the hold lets the clear leave the clearing phase and stops it again at verifying.
    gate.holdAt(CleanupPhase::verifying);
    ASSERT_TRUE(h.queue.runUntil([&] { return h.state().cleanupProgress.phase == CleanupPhase::verifying; }));
    EXPECT_TRUE(h.manager->isSizePending(aeItems)) << "verifying";
    // Must come before waitForClear, as a clear that is still held would not finish.
    gate.release();
    h.waitForClear();
    EXPECT_FALSE(h.manager->isSizePending(aeItems));
}

} // namespace
} // namespace vantora
