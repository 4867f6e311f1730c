#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "inventory/directory_size.h"
#include "inventory/incremental_sizer.h"
#include "support/bind_mount.h"
#include "support/btrfs_mount.h"
#include "support/temp_home.h"
#include "support/watch_count.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vantora {
namespace {

using testing::TempHome;
using testing::watchCount;

struct Measured {
    std::uint64_t bytes = 0;
    std::vector<std::string> warnings;
    std::vector<CacheScanProgress> reports;

    friend bool operator==(const Measured&, const Measured&) = default;
};

std::ostream& operator<<(std::ostream& out, const Measured& measured) {
    out << measured.bytes << " bytes";
    for (const auto& warning : measured.warnings) out << "; " << warning.substr(0, 200);
    return out;
}

Measured measuredWith(const TempHome& home, const std::function<std::uint64_t(ScanContext&)>& measure) {
    Measured measured;
    ScanContext context(home.path(), std::make_shared<CacheScanCancellation>(),
                        [&](const CacheScanProgress& progress) { measured.reports.push_back(progress); });
    measured.bytes = measure(context);
    measured.warnings = context.warnings();
    std::ranges::sort(measured.warnings);
    return measured;
}

// What the full measure gives for the folder now, without its progress reports.
Measured wholeNow(const TempHome& home, const std::string& path) {
    Measured measured = measuredWith(home, [&](ScanContext& context) { return wholeDirectorySize(context, path); });
    measured.reports.clear();
    return measured;
}

// One scan of the given folders through the sizer; the measure of the first is returned.
Measured scanned(IncrementalSizer& sizer, const TempHome& home, const std::vector<std::string>& paths,
                 bool visible = false) {
    sizer.beginScan(visible);
    Measured measured = measuredWith(home, [&](ScanContext& context) {
        context.useIncrementalSizer(&sizer);
        std::uint64_t first = directorySize(context, paths.front());
        for (std::size_t at = 1; at < paths.size(); ++at) directorySize(context, paths[at]);
        return first;
    });
    sizer.endScan();
    return measured;
}

Measured silentScan(IncrementalSizer& sizer, const TempHome& home, const std::string& path) {
    Measured measured = scanned(sizer, home, {path});
    measured.reports.clear();
    return measured;
}

void writeAt(const std::string& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << std::string(bytes, 'x');
}

void truncateTo(const std::string& path, off_t length) {
    ASSERT_EQ(::truncate(path.c_str(), length), 0) << std::strerror(errno);
}

void renamed(const std::string& from, const std::string& to) {
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from << ": " << std::strerror(errno);
}

void removedTree(const std::string& path) {
    std::filesystem::remove_all(path);
}

// A cache folder with files at several depths, a link, a fifo and an empty folder.
void buildCache(const TempHome& home) {
    home.makeFile("cache/top.bin", 100);
    home.makeFile("cache/a/one.bin", 10);
    home.makeFile("cache/a/b/two.bin", 2000);
    home.makeFile("cache/a/b/c/d/three.bin", 30'000);
    home.makeFile("cache/e/four.bin", 4);
    home.makeDir("cache/empty");
    home.makeFile("outside/big.bin", 1'000'000);
    home.makeFile("outside/folder/inner.bin", 7);
    home.makeSymlink("cache/a/link.bin", home.at("outside/big.bin"));
    home.makeFifo("cache/e/pipe");
}

struct ChangeCase {
    const char* what;
    // Each step is followed by a silent scan that must agree with the full measure.
    std::vector<std::function<void(const TempHome&)>> steps;
};

// After every step of every sequence, the silent scan gives exactly what the full measure of
// the same tree gives, warnings included.
TEST(IncrementalSizer, SilentScansAgreeWithTheFullMeasureAfterEveryChange) {
    const std::string denied = PosixError::fromCode(EACCES).description();
    const std::vector<ChangeCase> cases = {
        {"a file added at the top", {[](auto& h) { h.makeFile("cache/new.bin", 5); }}},
        {"a file added deep inside", {[](auto& h) { h.makeFile("cache/a/b/c/d/new.bin", 55); }}},
        {"a file grown", {[](auto& h) { writeAt(h.at("cache/a/b/two.bin"), 1234); }}},
        {"a file truncated", {[](auto& h) { truncateTo(h.at("cache/a/b/c/d/three.bin"), 3); }}},
        {"a file grown by truncate", {[](auto& h) { truncateTo(h.at("cache/e/four.bin"), 4'000'000); }}},
        {"a file removed", {[](auto& h) { std::remove(h.at("cache/a/b/two.bin").c_str()); }}},
        {"a file replaced by a link", {[](auto& h) {
             std::remove(h.at("cache/a/one.bin").c_str());
             h.makeSymlink("cache/a/one.bin", h.at("outside/big.bin"));
         }}},
        {"a folder created deep inside, then filled",
         {[](auto& h) { h.makeDir("cache/a/b/c/d/new/er"); },
          [](auto& h) {
              h.makeFile("cache/a/b/c/d/new/er/x.bin", 77);
              h.makeFile("cache/a/b/c/d/new/y.bin", 88);
          },
          [](auto& h) { h.makeFile("cache/a/b/c/d/new/er/est/z.bin", 99); }}},
        {"a folder renamed within the cache",
         {[](auto& h) { renamed(h.at("cache/a/b"), h.at("cache/e/b")); },
          [](auto& h) { h.makeFile("cache/e/b/c/more.bin", 9); }}},
        {"a folder renamed, and another made under its old name", {[](auto& h) {
             renamed(h.at("cache/a/b"), h.at("cache/b2"));
             h.makeFile("cache/a/b/fresh.bin", 3);
         }}},
        {"a folder renamed out of the cache",
         {[](auto& h) { renamed(h.at("cache/a"), h.at("outside/a")); },
          [](auto& h) { h.makeFile("outside/a/b/later.bin", 1000); }}},
        {"a folder moved in from outside", {[](auto& h) { renamed(h.at("outside/folder"), h.at("cache/e/in")); }}},
        {"a folder replaced by a file", {[](auto& h) {
             removedTree(h.at("cache/a/b"));
             h.makeFile("cache/a/b", 12);
         }}},
        {"a folder removed and made again", {[](auto& h) {
             removedTree(h.at("cache/a/b"));
             h.makeFile("cache/a/b/c/again.bin", 21);
         }}},
        {"a file written through another name outside",
         {[](auto& h) { ASSERT_EQ(::link(h.at("outside/big.bin").c_str(), h.at("cache/e/shared.bin").c_str()), 0); },
          [](auto& h) { writeAt(h.at("outside/big.bin"), 5000); }}},
        {"a folder made unreadable, then readable again",
         {[](auto& h) { h.setMode("cache/a/b", 0); },
          [](auto& h) {
              h.setMode("cache/a/b", 0755);
              h.makeFile("cache/a/b/c/hidden.bin", 6);
              h.setMode("cache/a/b", 0);
          },
          [](auto& h) { h.setMode("cache/a/b", 0755); }}},
        {"a folder made unsearchable, then filled",
         {[](auto& h) { h.setMode("cache/a/b/c", 0400); },
          [](auto& h) {
              h.setMode("cache/a/b/c", 0755);
              h.makeFile("cache/a/b/c/d/later.bin", 8);
              h.setMode("cache/a/b/c", 0400);
          }}},
        {"a folder named with odd bytes, filled, then made unreadable",
         {[](auto& h) { h.makeFile("cache/a/\x01\xff name\n/f.bin", 3); },
          [](auto& h) { h.makeFile("cache/a/\x01\xff name\n/g.bin", 4); },
          [](auto& h) { h.setMode("cache/a/\x01\xff name\n", 0); }}},
        {"the cache replaced by a link", {[](auto& h) {
             renamed(h.at("cache"), h.at("old"));
             h.makeSymlink("cache", h.at("old"));
         }}},
        {"the cache replaced by another folder", {[](auto& h) {
             renamed(h.at("cache"), h.at("old"));
             renamed(h.at("outside"), h.at("cache"));
         }}},
        {"the cache removed, then made again",
         {[](auto& h) { removedTree(h.at("cache")); }, [](auto& h) { h.makeFile("cache/back.bin", 2); }}},
    };
    for (const ChangeCase& c : cases) {
        TempHome home;
        buildCache(home);
        const std::string cache = home.at("cache");
        FakeClock clock;
        IncrementalSizer sizer(clock);
        ASSERT_EQ(scanned(sizer, home, {cache}, true).bytes, wholeNow(home, cache).bytes) << c.what;
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what << ", unchanged";
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            c.steps[step](home);
            EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what << ", step " << step;
            EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what << ", step " << step << " again";
        }
    }
}

// A silent scan of a tree that did not change reads no file again: it reports the totals once,
// without the start of a walk; a visible scan walks it all.
TEST(IncrementalSizer, AnUnchangedTreeIsNotWalkedAgainUnlessTheScanIsVisible) {
    TempHome home;
    buildCache(home);
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    const std::uint64_t total = scanned(sizer, home, {cache}, true).bytes;
    const CacheScanProgress totals{cache, total, 5};

    EXPECT_EQ(scanned(sizer, home, {cache}).reports, std::vector<CacheScanProgress>{totals});
    const Measured visible = scanned(sizer, home, {cache}, true);
    EXPECT_EQ(visible.reports.front(), (CacheScanProgress{cache, 0, 0}));
    EXPECT_EQ(visible.reports.back(), totals);
}

// Between scans the sizer vouches for its cache folders only where a scan would measure nothing
// anew; events it reads to decide are not lost to the next scan.
TEST(IncrementalSizer, VouchesForEveryFolderOnlyWhereAScanWouldMeasureNothingAnew) {
    const struct {
        const char* what;
        std::function<void(const TempHome&)> before; // before the first scan
        std::function<void(const TempHome&, FakeClock&)> change;
        bool vouches;
    } cases[] = {
        {"nothing changed", [](auto&) {}, [](auto&, auto&) {}, true},
        {"a file grown deep inside", [](auto&) {}, [](auto& h, auto&) { writeAt(h.at("cache/a/b/c/d/three.bin"), 5); },
         false},
        {"a folder added", [](auto&) {}, [](auto& h, auto&) { h.makeDir("cache/a/new"); }, false},
        {"the cache folder moved away", [](auto&) {}, [](auto& h, auto&) { renamed(h.at("cache"), h.at("elsewhere")); },
         false},
        {"a recheck due, left to the next scan", [](auto&) {},
         [](auto&, auto& clock) { clock.advance(IncrementalSizer::kRecheckPeriod); }, true},
        {"a file with a second name outside, listed on every scan",
         [](auto& h) { ASSERT_EQ(::link(h.at("cache/top.bin").c_str(), h.at("outside/second").c_str()), 0); },
         [](auto&, auto&) {}, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        buildCache(home);
        c.before(home);
        const std::string cache = home.at("cache");
        FakeClock clock;
        IncrementalSizer sizer(clock);
        EXPECT_FALSE(sizer.vouchesForEveryFolder()) << c.what << ": nothing measured yet";
        scanned(sizer, home, {cache}, true);
        c.change(home, clock);
        EXPECT_EQ(sizer.vouchesForEveryFolder(), c.vouches) << c.what;
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what;
    }
}

// Changes beyond what the queue holds are lost; the next silent scan must not trust any
// remembered folder.
TEST(IncrementalSizer, LostNotificationsMeasureEverythingAgain) {
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long queueLimit = 0;
    if (!(limitFile >> queueLimit) || queueLimit > 200'000)
        GTEST_SKIP() << "the notification queue is too long to fill in a test: " << queueLimit;
    TempHome home;
    buildCache(home);
    home.makeFile("cache/noisy/a.bin", 1);
    home.makeFile("cache/noisy/b.bin", 1);
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    scanned(sizer, home, {cache}, true);

    // Writes that change no size but alternate between two files, so the kernel cannot merge them.
    {
        const int first = ::open(home.at("cache/noisy/a.bin").c_str(), O_WRONLY | O_CLOEXEC);
        const int second = ::open(home.at("cache/noisy/b.bin").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        for (long event = 0; event <= queueLimit; ++event)
            ASSERT_EQ(::pwrite(event % 2 ? first : second, "x", 1, 0), 1);
        ::close(first);
        ::close(second);
    }
    writeAt(home.at("cache/a/b/c/d/three.bin"), 999); // its notification is lost

    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
}

// A file system mounted inside the cache gives no notification of its own.
TEST(IncrementalSizer, AMountInsideTheCacheIsSeenBySilentScans) {
    TempHome home;
    buildCache(home);
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    scanned(sizer, home, {cache}, true);
    {
        const testing::BindMount mount(home.at("outside"), home.at("cache/a/b"));
        if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
        const Measured mounted = silentScan(sizer, home, cache);
        EXPECT_EQ(mounted, wholeNow(home, cache));
        EXPECT_EQ(mounted.warnings.size(), 1u);
    }
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
}

// Every btrfs subvolume's own folder has the same inode, each on a device of its own: one put
// under the name of another is a folder the sizer has not measured.
TEST(IncrementalSizer, ASubvolumeUnderTheNameOfAnotherIsMeasuredAfresh) {
    TempHome home;
    const std::string cache = home.makeDir("cache");
    const testing::BtrfsMount btrfs(home.at("btrfs.img"), cache);
    if (!btrfs.isMounted()) GTEST_SKIP() << "no btrfs image can be made and mounted here";
    ASSERT_TRUE(btrfs.makeSubvolume(home.at("cache/sub")));
    home.makeFile("cache/sub/old.bin", 1000);
    FakeClock clock;
    IncrementalSizer sizer(clock);
    ASSERT_EQ(scanned(sizer, home, {cache}, true).bytes, 1000u);

    renamed(home.at("cache/sub"), home.at("cache/moved"));
    ASSERT_TRUE(btrfs.makeSubvolume(home.at("cache/sub")));
    home.makeFile("cache/sub/new.bin", 5000);
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
    EXPECT_EQ(wholeNow(home, cache).bytes, 6000u);
}

// Whether the scan walked the folder (its first report starts from nothing) rather than
// reporting its remembered totals at once.
bool walked(const Measured& measured, const std::string& path) {
    return !measured.reports.empty() && measured.reports.front() == CacheScanProgress{path, 0, 0};
}

// Mounts come and go all over a desktop; only one at or below a cache folder, or above it,
// can change what the folder holds, and only then is it measured whole.
TEST(IncrementalSizer, OnlyMountsAtOrBelowACacheFolderOrAboveItMeasureItWhole) {
    const struct {
        const char* what;
        const char* source;
        const char* target;
        bool walked;
    } cases[] = {
        {"a mount elsewhere", "outside/folder", "elsewhere", false},
        {"a mount beside the cache with a name it starts", "outside/folder", "cache-beside", false},
        {"a mount inside the cache", "outside", "cache/a/b", true},
        {"a mount above the cache", "above", "above", true},
    };
    for (const auto& c : cases) {
        TempHome home;
        buildCache(home);
        home.makeDir("elsewhere");
        home.makeDir("cache-beside");
        home.makeFile("above/cache/file.bin", 10);
        const std::string cache = home.at(std::string(c.target) == "above" ? "above/cache" : "cache");
        FakeClock clock;
        IncrementalSizer sizer(clock);
        scanned(sizer, home, {cache}, true);
        {
            const testing::BindMount mount(home.at(c.source), home.at(c.target));
            if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);
            const Measured mounted = scanned(sizer, home, {cache});
            EXPECT_EQ(walked(mounted, cache), c.walked) << c.what;
            EXPECT_EQ(mounted.bytes, wholeNow(home, cache).bytes) << c.what;
        }
        const Measured unmounted = scanned(sizer, home, {cache});
        EXPECT_EQ(walked(unmounted, cache), c.walked) << c.what << ", unmounted";
        EXPECT_EQ(unmounted.bytes, wholeNow(home, cache).bytes) << c.what << ", unmounted";
    }
}

// A file that gains a name outside the cache after it was measured, and then grows through that
// name, sends no notification to the cache's watches. Every folder is listed again within the
// recheck period, spread over it: half way through, some of the folders are, not all.
TEST(IncrementalSizer, ChangesNoNotificationReportsShowWithinTheRecheckPeriod) {
    TempHome home;
    constexpr int kFolders = 40;
    for (int folder = 0; folder < kFolders; ++folder) home.makeFile("cache/" + std::to_string(folder) + "/f.bin", 10);
    home.makeDir("outside");
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    const std::uint64_t before = scanned(sizer, home, {cache}, true).bytes;

    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string outsideName = home.at("outside/" + std::to_string(folder));
        ASSERT_EQ(::link(home.at("cache/" + std::to_string(folder) + "/f.bin").c_str(), outsideName.c_str()), 0);
        writeAt(outsideName, 90);
    }
    const std::uint64_t after = wholeNow(home, cache).bytes;
    ASSERT_EQ(after, before + kFolders * 90u);
    EXPECT_EQ(silentScan(sizer, home, cache).bytes, before) << "no notification: the backstop is what is tested";

    clock.advance(IncrementalSizer::kRecheckPeriod / 2);
    const std::uint64_t halfWay = silentScan(sizer, home, cache).bytes;
    EXPECT_GT(halfWay, before);
    EXPECT_LT(halfWay, after);

    clock.advance(IncrementalSizer::kRecheckPeriod / 2);
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
    // Listed again, the folders hold files with other names: listed on every scan from now on.
    writeAt(home.at("outside/0"), 1);
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
}

// A silent scan lists again only the folders a change touched, and walks only what is new: a
// sizer that measured everything again would agree with the full measure too, at the cost of
// every folder.
TEST(IncrementalSizer, ASilentScanListsOnlyTheFoldersAChangeTouched) {
    const struct {
        const char* what;
        std::function<void(const TempHome&)> change;
        std::uint64_t listings;
    } cases[] = {
        {"nothing", [](auto&) {}, 0},
        {"a file grown deep inside", [](auto& h) { writeAt(h.at("cache/a/b/two.bin"), 5); }, 1},
        {"a file added at the top", [](auto& h) { h.makeFile("cache/new.bin", 5); }, 1},
        {"a file removed", [](auto& h) { std::remove(h.at("cache/e/four.bin").c_str()); }, 1},
        {"files changed in two folders",
         [](auto& h) {
             writeAt(h.at("cache/a/one.bin"), 5);
             writeAt(h.at("cache/a/b/c/d/three.bin"), 5);
         },
         2},
        {"a filled folder made deep inside", [](auto& h) { h.makeFile("cache/a/b/c/d/new/x.bin", 9); }, 2},
    };
    for (const auto& c : cases) {
        TempHome home;
        buildCache(home);
        const std::string cache = home.at("cache");
        FakeClock clock;
        IncrementalSizer sizer(clock);
        scanned(sizer, home, {cache}, true);
        ASSERT_EQ(sizer.listings(), 7u) << "cache, a, b, c, d, e, empty";

        c.change(home);
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what;
        EXPECT_EQ(sizer.listings() - 7, c.listings) << c.what;
        const std::uint64_t afterChange = sizer.listings();
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << c.what;
        EXPECT_EQ(sizer.listings(), afterChange) << c.what << ": the scan after it lists nothing";
    }
}

// How many times `text` occurs in `output`.
std::size_t occurrences(const std::string& output, const std::string& text) {
    std::size_t count = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++count;
    return count;
}

// Past the user's watch limit the folders left unwatched are listed on every scan, so that their
// changes still count, and the sizer says so once.
TEST(IncrementalSizer, FoldersLeftUnwatchedAtTheWatchLimitAreListedOnEveryScan) {
    TempHome home;
    buildCache(home);
    const std::string cache = home.at("cache");
    std::atomic<int> granted = 0;
    FolderWatchEnvironment limited;
    limited.watchFolder = [&granted](FolderWatch& watch, int descriptor) -> PosixResult<int> {
        if (++granted > 3) return std::unexpected(PosixError::fromCode(ENOSPC));
        return watch.watchOpenFolder(descriptor);
    };
    FakeClock clock;
    IncrementalSizer sizer(clock, limited);

    ::testing::internal::CaptureStderr();
    scanned(sizer, home, {cache}, true);
    EXPECT_FALSE(sizer.vouchesForEveryFolder());
    for (int scan = 0; scan < 2; ++scan) {
        const std::uint64_t before = sizer.listings();
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
        EXPECT_EQ(sizer.listings() - before, 4u) << "the four folders past the limit, scan " << scan;
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "the watch limit is reached"), 1u) << log;

    for (const char* file :
         {"cache/top.bin", "cache/a/one.bin", "cache/a/b/two.bin", "cache/a/b/c/d/three.bin", "cache/e/four.bin"}) {
        writeAt(home.at(file), 3);
        EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache)) << file;
    }
    home.makeFile("cache/empty/late.bin", 11);
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
}

// On a file system whose files change behind the kernel's back (a network or user-space one) no
// notification vouches for anything: every scan walks the cache folder whole and watches nothing.
TEST(IncrementalSizer, ACacheFolderThatNotificationsDoNotCoverIsWalkedWholeOnEveryScan) {
    TempHome home;
    buildCache(home);
    const std::string cache = home.at("cache");
    FolderWatchEnvironment remote;
    remote.notificationsSeeEveryChange = [](int) { return false; };
    FakeClock clock;
    const int watchesBefore = watchCount();
    IncrementalSizer sizer(clock, remote);

    ::testing::internal::CaptureStderr();
    scanned(sizer, home, {cache}, true);
    for (int scan = 0; scan < 2; ++scan) {
        writeAt(home.at("cache/a/b/two.bin"), 7);
        const Measured silent = scanned(sizer, home, {cache});
        ASSERT_FALSE(silent.reports.empty());
        EXPECT_EQ(silent.reports.front(), (CacheScanProgress{cache, 0, 0})) << "a walk from the start, scan " << scan;
        Measured withoutReports = silent;
        withoutReports.reports.clear();
        EXPECT_EQ(withoutReports, wholeNow(home, cache)) << scan;
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "on a network or user-space file system"), 1u) << log;
    EXPECT_EQ(watchCount(), watchesBefore);
    EXPECT_FALSE(sizer.vouchesForEveryFolder());
}

// Cache folders inside one another share watches; a cache folder that is no longer measured
// lets go of its watches, and so do folders that went away.
TEST(IncrementalSizer, WatchesFollowTheMeasuredFolders) {
    TempHome home;
    buildCache(home);
    const std::string cache = home.at("cache");
    const std::string nested = home.at("cache/a");
    const int before = watchCount();
    {
        FakeClock clock;
        IncrementalSizer sizer(clock);
        scanned(sizer, home, {cache, nested}, true);
        // cache, a, b, c, d, e, empty
        EXPECT_EQ(watchCount() - before, 7);
        EXPECT_EQ(silentScan(sizer, home, nested), wholeNow(home, nested));
        EXPECT_EQ(watchCount() - before, 4);
        removedTree(home.at("cache/a/b/c"));
        scanned(sizer, home, {nested});
        EXPECT_EQ(watchCount() - before, 2);
        scanned(sizer, home, {home.at("cache/top.bin")});
        EXPECT_EQ(watchCount() - before, 0);
    }
    EXPECT_EQ(watchCount(), before);
}

// A cancelled scan leaves nothing half remembered.
TEST(IncrementalSizer, ACancelledScanIsMeasuredWholeNextTime) {
    TempHome home;
    for (int folder = 0; folder < 10; ++folder)
        for (int file = 0; file < 10; ++file)
            home.makeFile("cache/" + std::to_string(folder) + "/f" + std::to_string(file), 10);
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    auto cancellation = std::make_shared<CacheScanCancellation>();
    sizer.beginScan(true);
    {
        ScanContext context(home.path(), cancellation, [&](const CacheScanProgress& progress) {
            if (progress.files == 15) cancellation->cancel();
        });
        context.useIncrementalSizer(&sizer);
        directorySize(context, cache);
    }
    EXPECT_EQ(silentScan(sizer, home, cache), wholeNow(home, cache));
}

// Trees far deeper than a path may be long: listed again by single names from the cache folder.
TEST(IncrementalSizer, ChangesAtTheBottomOfAVeryDeepTreeAreSeen) {
    TempHome home;
    home.makeChain("cache", 400, std::string(60, 'd'), 10);
    const std::string cache = home.at("cache");
    FakeClock clock;
    IncrementalSizer sizer(clock);
    scanned(sizer, home, {cache}, true);

    // The deepest folder, reached the same way, gets one more file.
    int folder = ::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 400; ++level) {
        const int next = ::openat(folder, std::string(60, 'd').c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(next, 0) << level;
        folder = next;
    }
    const int file = ::openat(folder, "added", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::ftruncate(file, 12345), 0);
    ::close(file);
    ::close(folder);

    const Measured silent = silentScan(sizer, home, cache);
    EXPECT_EQ(silent.bytes, 400u * 10 + 12345);
    EXPECT_EQ(silent, wholeNow(home, cache));
}

} // namespace
} // namespace vantora
