/*
 * Checks how a folder's size is added up: which entries count, how progress is reported, what
 * warns, and how a cancelled walk ends. Most tests build a tree in a temporary home, call
 * directorySize with a ScanContext and compare the total with a sum known in advance, then look at
 * the warnings and reports. ScanSide supplies the context's cancellation token and progress sink
 * where a test needs them. A walk may use a second thread, so several tests repeat their runs and
 * compare warnings without regard to order.
 */
#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "inventory/directory_size.h"
#include "inventory/incremental_sizer.h"
#include "support/bind_mount.h"
#include "support/descriptor_limit.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>

namespace vantora {
namespace {

using testing::TempHome;

// A scan's side of sizing: a token, and a sink that keeps every report and notes whether one
// came from a thread other than the caller's.
struct ScanSide {
    // The context gets the same token, so a test can cancel a walk that is already running.
    std::shared_ptr<CacheScanCancellation> cancellation = std::make_shared<CacheScanCancellation>();
    std::vector<CacheScanProgress> reports;
    // Taken when the object is made, so a ScanSide must be created on the thread that will call
    // directorySize.
    std::thread::id caller = std::this_thread::get_id();
    bool reportedFromAnotherThread = false;
    // Runs inside the sink, once the report is stored. A test that cancels from here therefore
    // stops the walk at a known count.
    std::function<void(const CacheScanProgress&)> onReport;

    // The sink holds a pointer to this object, which must stay in place and outlive the context.
    ScanContext context(const TempHome& home) {
        return ScanContext(home.path(), cancellation, [this](const CacheScanProgress& progress) {
            if (std::this_thread::get_id() != caller) reportedFromAnotherThread = true;
            reports.push_back(progress);
            if (onReport) onReport(progress);
        });
    }
};

// Which thread meets an unreadable folder first is not fixed, so lists with several warnings are
// compared in sorted form.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::ranges::sort(lines);
    return lines;
}

TEST(DirectorySize, MeasuresRootsThatAreNoFolderWithoutProgressOrWarnings) {
    TempHome home;
    home.makeFile("full/big.bin", 1'000'000);
    home.makeFile("plain.bin", 10);
    home.makeSymlink("linkToFolder", home.at("full"));
    home.makeSymlink("linkToFile", home.at("plain.bin"));
    home.makeFifo("pipe");

    // Only the plain file has a size. A link counts 0 even when it leads to a million bytes, and a
    // path below a file is treated like a missing one.
    const struct {
        const char* root;
        std::uint64_t size;
    } cases[] = {{"linkToFolder", 0}, {"linkToFile", 0}, {"plain.bin", 10},
                 {"pipe", 0},         {"missing", 0},    {"plain.bin/below", 0}};
    for (const auto& c : cases) {
        ScanSide side;
        ScanContext context = side.context(home);
        EXPECT_EQ(directorySize(context, home.at(c.root)), c.size) << c.root;
        EXPECT_TRUE(side.reports.empty()) << c.root;
        EXPECT_TRUE(context.warnings().empty()) << c.root;
    }
}

TEST(DirectorySize, CountsOnlyRegularFilesAndReportsProgressForTheRoot) {
    TempHome home;
    home.makeFile("root/data.bin", 100);
    home.makeFile("outside/large.bin", 1'048'576);
    home.makeSymlink("root/link.bin", home.at("outside/large.bin"));
    home.makeSymlink("root/linkToFolder", home.at("outside"));
    home.makeDir("root/empty");
    home.makeFifo("root/pipe");
    ScanSide side;
    ScanContext context = side.context(home);

    EXPECT_EQ(directorySize(context, home.at("root")), 100u);

    ASSERT_FALSE(side.reports.empty());
    // The first report names the root with nothing counted, before any file is met.
    EXPECT_EQ(side.reports.front(), (CacheScanProgress{home.at("root"), 0, 0}));
    // The file count is 1: neither the links, the pipe nor the empty folder adds to it.
    EXPECT_EQ(side.reports.back(), (CacheScanProgress{home.at("root"), 100, 1}));
    EXPECT_TRUE(context.warnings().empty());
}

TEST(DirectorySize, MeasuresWithoutTokenOrSink) {
    TempHome home;
    home.makeFile("root/a/one.bin", 7);
    home.makeFile("root/two.bin", 5'000'000'000); // sparse: the logical length counts
    ScanContext context(home.path());

    // The total lies above 4,294,967,295, so a sum kept in 32 bits anywhere on the way would fail
    // here.
    EXPECT_EQ(directorySize(context, home.at("root")), 5'000'000'007u);
}

// Sparse files may claim 2^63 - 1 bytes each: the sums, per folder, per walk thread and over
// the tree, stop at the largest count, both in the whole measure and in the remembering sizer,
// before and after a change.
TEST(DirectorySize, SumsPastTheLargestCountSaturateInsteadOfWrapping) {
    const std::string parent = testing::hugeFileParent();
    if (parent.empty()) GTEST_SKIP() << "no file system here takes files of 2^63 - 1 bytes";
    // Two such files make 2^64 - 2, which still fits. The file of 2 bytes brings the sum to 2^64,
    // which would wrap round to 0.
    constexpr std::uint64_t kHuge = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    TempHome home(parent);
    home.makeFile("root/one.bin", kHuge);
    home.makeFile("root/a/two.bin", kHuge);
    home.makeFile("root/a/b/three.bin", 2);
    // Fifty folders give the walk separate sums that are each huge, so that adding them together
    // must saturate too.
    for (int folder = 0; folder < 50; ++folder) home.makeFile("root/many/" + std::to_string(folder) + "/f", kHuge);

    ScanContext whole(home.path());
    EXPECT_EQ(wholeDirectorySize(whole, home.at("root")), kLargest);

    FakeClock clock;
    // One sizer serves both rounds, so that the second can build on what the first remembered.
    IncrementalSizer sizer(clock);
    for (const char* step : {"first scan", "after a change"}) {
        sizer.beginScan(false);
        ScanContext context(home.path());
        // The sizer is passed by address and must outlive the context that uses it.
        context.useIncrementalSizer(&sizer);
        EXPECT_EQ(directorySize(context, home.at("root")), kLargest) << step;
        sizer.endScan();
        // Added once the scan is closed, so that the next round finds a changed folder deep in the
        // tree.
        home.makeFile("root/a/b/four.bin", 1);
    }
}

// Many folders at several depths, so that both threads of a sizing get work; every run must
// give the same total, reports that only grow, all from the caller's thread, and a last report
// that holds the whole total; and no descriptor may stay open.
TEST(DirectorySize, TotalsAreExactAcrossManyFoldersAndReportsStayOnTheCallingThread) {
    TempHome home;
    std::uint64_t expected = 0;
    std::int64_t expectedFiles = 0;
    for (int top = 0; top < 12; ++top) {
        for (int sub = 0; sub < 6; ++sub) {
            const std::string folder = "root/" + std::to_string(top) + "/" + std::to_string(sub);
            for (int file = 0; file < 8; ++file) {
                // No two of these files have the same size: top 11, sub 5, file 7 gives 11,058
                // bytes. A file missed or counted twice therefore can't go unnoticed.
                const std::uint64_t size = 1 + static_cast<std::uint64_t>(top * 1000 + sub * 10 + file);
                home.makeFile(folder + "/f" + std::to_string(file), size);
                expected += size;
                ++expectedFiles;
            }
        }
        home.makeFile("root/" + std::to_string(top) + ".bin", 3);
        expected += 3;
        ++expectedFiles;
    }
    // Taken after the tree is built and before the first walk, so the comparison at the end covers
    // just the twenty runs.
    const int descriptorsBefore = testing::openDescriptorCount();

    // One run could pass by luck of timing; the repeats let the threads share the work in
    // different ways.
    for (int run = 0; run < 20; ++run) {
        ScanSide side;
        ScanContext context = side.context(home);
        ASSERT_EQ(directorySize(context, home.at("root")), expected) << "run " << run;
        EXPECT_FALSE(side.reportedFromAnotherThread);
        ASSERT_FALSE(side.reports.empty());
        EXPECT_EQ(side.reports.back(), (CacheScanProgress{home.at("root"), expected, expectedFiles}));
        // Equal neighbours are allowed: a report may repeat a count but never fall behind an
        // earlier one.
        EXPECT_TRUE(std::ranges::is_sorted(side.reports, {}, &CacheScanProgress::files));
        EXPECT_TRUE(std::ranges::is_sorted(side.reports, {}, &CacheScanProgress::bytes));
        EXPECT_TRUE(context.warnings().empty());
    }
    EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
}

TEST(DirectorySize, DeepAndLongTreesAreMeasuredExactlyOnEveryRun) {
    // Paths of 5,000 bytes over branches that the two threads hand each other, and a chain far
    // deeper than the descriptors this process may open.
    TempHome home;
    // Twenty-five names of 200 bytes, each with its slash, make 5,025 bytes. That is more than
    // Linux takes in a single path, so the deepest folders can't be opened by their full path.
    const std::string longName(200, 'n');
    for (const char* branch : {"long/a", "long/b", "long/c", "long/e"}) home.makeChain(branch, 25, longName, 1000);
    home.makeChain("deep", 300, "d", 1000);
    const struct {
        const char* root;
        std::uint64_t bytes;
    } cases[] = {{"long", 4 * 25 * 1000}, {"deep", 300 * 1000}};

    for (const auto& c : cases) {
        for (int run = 0; run < 4; ++run) {
            ScanSide side;
            ScanContext context = side.context(home);
            // With 64 descriptors a walk can't hold one open for each of the 300 levels. The limit
            // is set for each run, after the tree has been built without it.
            const testing::DescriptorLimit limit(64);
            EXPECT_EQ(directorySize(context, home.at(c.root)), c.bytes) << c.root << ", run " << run;
            // The message is only built when the check fails, so there is a first warning to read.
            // It is cut to 300 characters because the paths here can be thousands long.
            EXPECT_TRUE(context.warnings().empty()) << c.root << ": " << context.warnings().front().substr(0, 300);
        }
    }
}

TEST(DirectorySize, AFileSystemMountedInsideIsNotMeasuredAndSaidOnce) {
    TempHome home;
    home.makeFile("root/own.bin", 10);
    home.makeDir("root/mounted");
    home.makeFile("elsewhere/big.bin", 1'000'000);
    // Declared after the home, so it is destroyed before the home is.
    const testing::BindMount mount(home.at("elsewhere"), home.at("root/mounted"));
    if (!mount.isMounted()) GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(errno);

    ScanSide side;
    ScanContext context = side.context(home);
    // Only the file on the root's own file system counts; the million bytes behind the mount do
    // not.
    EXPECT_EQ(directorySize(context, home.at("root")), 10u);
    EXPECT_EQ(context.warnings(), std::vector<std::string>{home.at("root/mounted") +
                                                           ": another file system is mounted here; not measured"});
}

TEST(DirectorySize, WarnsOncePerUnreadableOrUnsearchableFolderAndCountsTheRest) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    TempHome home;
    home.makeFile("root/locked/secret.bin", 1000);
    home.makeFile("root/a/b/locked deeper/secret.bin", 1000);
    home.makeFile("root/a/b/visible.bin", 20);
    home.makeFile("root/c/visible.bin", 3);
    home.makeFile("root/c/d/e/noSearch/secret.bin", 1000);
    home.setMode("root/locked", 0);
    // Mode 0300 allows entering the folder but not listing it, so the walk can't learn what it
    // holds.
    home.setMode("root/a/b/locked deeper", 0300);
    // Listable but not searchable: its entries cannot be measured, which the folder's one
    // warning says, so that the total is never silently short.
    home.setMode("root/c/d/e/noSearch", 0400);

    const std::string denied = PosixError::fromCode(EACCES).description();
    for (int run = 0; run < 5; ++run) {
        ScanSide side;
        ScanContext context = side.context(home);
        // The two visible files, 20 and 3 bytes, are all that can be reached.
        EXPECT_EQ(directorySize(context, home.at("root")), 23u);
        EXPECT_EQ(sorted(context.warnings()),
                  sorted({home.at("root/locked") + ": " + denied, home.at("root/a/b/locked deeper") + ": " + denied,
                          home.at("root/c/d/e/noSearch") + ": " + denied}));
    }
}

// Unlike a missing root, which is silent, a root that exists but can't be opened is named in a
// warning.
TEST(DirectorySize, AnUnreadableRootMeasuresZeroWithOneWarning) {
    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permission checks do not apply to this process";
    TempHome home;
    home.makeFile("root/secret.bin", 1000);
    home.setMode("root", 0);
    ScanContext context(home.path());

    EXPECT_EQ(directorySize(context, home.at("root")), 0u);
    EXPECT_EQ(context.warnings(),
              std::vector<std::string>{home.at("root") + ": " + PosixError::fromCode(EACCES).description()});
}

TEST(DirectorySize, StopsAtTheNextElementOnceCancelled) {
    TempHome home;
    // One flat folder: the walk stays on the calling thread, so the stopping point is exact.
    for (int file = 0; file < 50; ++file) home.makeFile("root/f" + std::to_string(file), 10);
    ScanSide side;
    side.onReport = [&](const CacheScanProgress& progress) {
        // The sink cancels while the walk is still inside its third report. Three files of 10
        // bytes are counted by then, so the total must be 30 and no fourth report may follow.
        if (progress.files == 3) side.cancellation->cancel();
    };
    ScanContext context = side.context(home);

    EXPECT_EQ(directorySize(context, home.at("root")), 30u);
    EXPECT_EQ(side.reports.back().files, 3);
}

// Twenty folders offer enough work for both threads, so a thread that missed the cancellation
// would show up in the total.
TEST(DirectorySize, CountsNothingWhenCancelledAsTheWalkStarts) {
    TempHome home;
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 5; ++file)
            home.makeFile("root/" + std::to_string(folder) + "/f" + std::to_string(file), 10);
    }
    for (int run = 0; run < 10; ++run) {
        ScanSide side;
        side.onReport = [&](const CacheScanProgress&) { side.cancellation->cancel(); };
        ScanContext context = side.context(home);

        // The first report goes out before the walk; neither thread may count an element after it.
        EXPECT_EQ(directorySize(context, home.at("root")), 0u);
        // A cancelled walk sends no closing report either, so the opening one stays alone.
        EXPECT_EQ(side.reports.size(), 1u);
    }
}

TEST(DirectorySize, MeasuresNothingWhenAlreadyCancelled) {
    TempHome home;
    home.makeFile("root/data.bin", 100);
    home.makeFile("plain.bin", 10);
    ScanSide side;
    side.cancellation->cancel();
    ScanContext context = side.context(home);

    EXPECT_EQ(directorySize(context, home.at("root")), 0u);
    // A root that is a plain file is held to the token as well, although measuring it needs no
    // walk.
    EXPECT_EQ(directorySize(context, home.at("plain.bin")), 0u);
    // Not even the opening report with zero counts goes out once the token is cancelled.
    EXPECT_TRUE(side.reports.empty());
}

} // namespace
} // namespace vantora
