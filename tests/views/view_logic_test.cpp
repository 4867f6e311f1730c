/*
 * Checks the view logic as functions from plain state to display values: texts, colours, bar
 * fractions, widths and row fields. Tests fill a PublishedState, CleanupProgress or
 * CacheScanProgress by hand, pass it to these functions and compare the results, so no window or
 * real cache folder is created here. Several tests change one state object step by step, so later
 * expectations depend on the fields set earlier in the same test. The helpers at the top build the
 * cache lists that the totals, bar, tooltips and rows are computed from.
 */
#include "inventory/cache_records.h"
#include "views/view_logic.h"

#include <gtest/gtest.h>
#include <limits>

namespace vantora {
namespace {

// The expected texts label binary multiples as GB and MB, so 1024 * 1024 * 1024 bytes reads as
// "1.00 GB" and not "1.07 GB".
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024ull * 1024;

// The short name doubles as the row key and the lookup key for the segment colour, while the
// display name gets an " app" suffix. That difference lets the row test tell a key from a name.
AdobeApp app(const std::string& shortName, std::vector<CacheItem> items) {
    AdobeApp result;
    result.appName = shortName + " app";
    result.shortName = shortName;
    result.cacheItems = std::move(items);
    return result;
}

// The name is the last path component, so "/s/media" becomes "media". A path without a slash would
// be kept whole, because npos + 1 wraps to 0.
CacheItem item(const std::string& path, std::uint64_t size) {
    return {path.substr(path.find_last_of('/') + 1), path, size};
}

// Rows ask this predicate, list by list, whether to show "checking" in place of a size. Answering
// false makes panelRows show the actual sizes.
const SizePendingTest kNeverPending = [](const std::vector<CacheItem>&) { return false; };

// Dashes depend on three things together. Before the first completed scan a total of 0 is still
// unknown, but a non-zero one is already shown. During a clear, the measuring and verifying phases
// hide even a known total, and the clearing phase hides only a 0. Once a scan has completed and no
// clear is running, 0 is a real result.
TEST(SummaryHeader, ReadsDashesOnlyWhileSomethingIsStillBeingMeasured) {
    struct Case {
        const char* what;
        bool hasCompletedScan;
        bool isClearing;
        CleanupPhase phase;
        std::uint64_t total;
        bool measured;
    } cases[] = {
        {"before the first scan, nothing found yet", false, false, CleanupPhase::idle, 0, true},
        {"before the first scan, something found", false, false, CleanupPhase::idle, 5, false},
        {"after a scan that found nothing", true, false, CleanupPhase::idle, 0, false},
        {"a clear measuring", true, true, CleanupPhase::measuring, 5, true},
        {"a clear verifying", true, true, CleanupPhase::verifying, 5, true},
        {"a clear clearing with something left", true, true, CleanupPhase::clearing, 5, false},
        {"a clear clearing with nothing left", true, true, CleanupPhase::clearing, 0, true},
        {"the final record after a clear", true, false, CleanupPhase::idle, 0, false},
    };
    for (const auto& c : cases) {
        PublishedState state;
        state.hasCompletedScan = c.hasCompletedScan;
        state.isClearing = c.isClearing;
        state.cleanupProgress.phase = c.phase;
        // A total of 0 leaves every list empty, so these rows cover having no items at all, not an
        // item of size 0.
        if (c.total > 0) state.sharedCaches = {item("/s/a", c.total)};
        EXPECT_EQ(sizeIsBeingMeasured(state), c.measured) << c.what;
        EXPECT_EQ(headerAmountText(state), c.measured ? "--" : std::to_string(c.total)) << c.what;
        // The unit is checked for every row, dashed or not, because it follows the total and not
        // the measuring state.
        EXPECT_EQ(headerUnitText(state), "B") << c.what;
    }
}

TEST(SummaryHeader, TotalsPastTheLargestCountStayThereInsteadOfWrapping) {
    constexpr std::uint64_t kHuge = std::numeric_limits<std::int64_t>::max(); // the longest file there can be
    PublishedState state;
    state.hasCompletedScan = true;
    // The two huge sizes add up to 2^64 - 2, so the extra 2 is the smallest amount that would wrap
    // the sum to exactly 0. A plain addition would then report an almost full disk as empty.
    state.apps = {app("Ae", {item("/a/one", kHuge), item("/a/two", kHuge), item("/a/three", 2)}),
                  app("Pr", {item("/p/one", 5)})};
    state.sharedCaches = {item("/s/media", kHuge)};
    EXPECT_EQ(cacheItemsTotal(state.apps[0].cacheItems), std::numeric_limits<std::uint64_t>::max());
    // One list has already reached the limit here, so adding the other app and the shared item
    // must leave the total there too.
    EXPECT_EQ(totalCacheSize(state), std::numeric_limits<std::uint64_t>::max());
    // 2^64 bytes divided by 2^30 is 17179869184. The leading sign marks the figure as a lower
    // bound, since the true sum is no longer known.
    EXPECT_EQ(headerAmountText(state), "\u2265 17179869184.00");
    EXPECT_EQ(rowSizeText(state.apps[0].cacheItems, false), "\u2265 17179869184.00 gb");
}

TEST(SummaryHeader, ShowsTheUnitOfTheTotalAndRemainingWhileAClearMeasures) {
    PublishedState state;
    state.hasCompletedScan = true;
    state.apps = {app("Ae", {item("/a/one", kGiB), item("/a/two", kGiB / 2)})};
    state.sharedCaches = {item("/s/media", kGiB)};
    EXPECT_EQ(totalCacheSize(state), 2 * kGiB + kGiB / 2);
    EXPECT_EQ(headerAmountText(state), "2.50");
    EXPECT_EQ(headerUnitText(state), "GB");
    EXPECT_EQ(headerLabelText(state), "cached");
    EXPECT_FALSE(refreshIsDisabled(state));

    // Only the amount turns to dashes during the clear. The unit still comes from the 2.5 GB held
    // in the lists, while the label changes to "remaining".
    state.isClearing = true;
    state.cleanupProgress.phase = CleanupPhase::measuring;
    EXPECT_EQ(headerAmountText(state), "--");
    EXPECT_EQ(headerUnitText(state), "GB");
    EXPECT_EQ(headerLabelText(state), "remaining");
    EXPECT_TRUE(refreshIsDisabled(state));

    // Refresh has two independent reasons to be disabled, so the clear is switched off first to
    // show that scan activity is enough by itself.
    state.isClearing = false;
    state.showsScanActivity = true;
    EXPECT_TRUE(refreshIsDisabled(state));
}

TEST(SizeBar, GivesOneSegmentPerNonEmptyListInOrderWithItsColour) {
    PublishedState state;
    EXPECT_TRUE(barSegments(state).empty());

    // The total is 8 GB: 3 for Ae, 1 for XX and 4 for the two shared items, which merge into one
    // segment. That gives 3/8, 1/8 and 4/8. Ps holds only a zero-byte item and Pr holds none, so
    // neither gets a segment.
    state.apps = {app("Ae", {item("/a", 3 * kGiB)}), app("Ps", {item("/p", 0)}), app("Pr", {}),
                  app("XX", {item("/x", kGiB)})};
    state.sharedCaches = {item("/s1", kGiB), item("/s2", 3 * kGiB)};
    const auto segments = barSegments(state);
    // A fatal assertion, because the lines below index the vector and would read past its end if
    // segments were absent.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments[0].fraction, 0.375);
    EXPECT_EQ(segments[0].color, *palette::appSegmentColor("Ae"));
    EXPECT_DOUBLE_EQ(segments[1].fraction, 0.125);
    // XX has no colour of its own, so its segment falls back to grey instead of being dropped.
    EXPECT_EQ(segments[1].color, palette::missingSegmentGrey);
    EXPECT_DOUBLE_EQ(segments[2].fraction, 0.5);
    EXPECT_EQ(segments[2].color, *palette::appSegmentColor("Shared"));
}

TEST(SizeBar, SplitsTheBarWithoutItsGapsAndKeepsTheMinimumWidth) {
    PublishedState state;
    state.apps = {app("Ae", {item("/a", 3 * kGiB)}), app("Pr", {item("/p", kGiB)})};
    std::vector<double> fractions;
    for (const auto& segment : barSegments(state)) fractions.push_back(segment.fraction);
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its comma and pass the macro too many arguments.
    EXPECT_EQ(fractions, (std::vector<double>{0.75, 0.25}));
    // One gap of 2 separates two segments, leaving 298 of the 300 to share: 298 * 0.75 = 223.5 and
    // 298 * 0.25 = 74.5.
    EXPECT_EQ(segmentWidths(fractions, 300), (std::vector<double>{223.5, 74.5}));

    // The minimum width may make the segments overflow the bar; the bar clips them.
    const auto tiny = segmentWidths({0.999, 0.001}, 300);
    // The small share would be only 0.298 wide, so it is raised to 6. The large one is not shrunk
    // in return, and 297.702 + 6 plus the gap exceeds 300.
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_DOUBLE_EQ(tiny[0], 298 * 0.999);
    EXPECT_EQ(tiny[1], 6.0);
    // A single segment has no gap and takes the full width.
    EXPECT_EQ(segmentWidths({1.0}, 300), (std::vector<double>{300.0}));
    EXPECT_TRUE(segmentWidths({}, 300).empty());
}

// The order is clear, scan, result line, nothing. The first two rows set several conditions at
// once to prove that precedence, and the fourth shows that a warning alone is enough for the
// result line.
TEST(StatusArea, ShowsTheFirstVariantWhoseConditionHolds) {
    struct Case {
        bool isClearing;
        bool showsScanActivity;
        const char* lastResult;
        bool hasWarning;
        StatusArea expected;
    } cases[] = {
        {true, true, "done", true, StatusArea::cleanupStatus}, {false, true, "done", true, StatusArea::scanActivity},
        {false, false, "done", false, StatusArea::resultLine}, {false, false, "", true, StatusArea::resultLine},
        {false, false, "", false, StatusArea::nothing},
    };
    for (const auto& c : cases) {
        PublishedState state;
        state.isClearing = c.isClearing;
        state.showsScanActivity = c.showsScanActivity;
        state.lastResult = c.lastResult;
        if (c.hasWarning) state.scanWarnings = {"/w: Permission denied"};
        EXPECT_EQ(statusArea(state), c.expected) << c.isClearing << c.showsScanActivity << c.lastResult;
    }
}

// With 250,000 of 1,000,000 bytes left, 0.75 is removed. An unknown remainder counts as no
// progress, a total of 0 must not be divided by, and a remainder above the total must give 0,
// where unsigned subtraction would wrap to a huge number.
TEST(CleanupStatus, ProgressFractionIsTheRemovedShareClampedToZeroAndOne) {
    struct Case {
        std::uint64_t total;
        std::optional<std::uint64_t> remaining;
        double expected;
    } cases[] = {
        {1'000'000, 250'000, 0.75}, {1'000'000, std::nullopt, 0.0}, {1'000'000, 2'000'000, 0.0}, {0, 0, 0.0},
        {1'000'000, 0, 1.0},        {1'000'000, 1'000'000, 0.0},
    };
    for (const auto& c : cases) {
        CleanupProgress progress;
        progress.phase = CleanupPhase::clearing;
        progress.totalBytes = c.total;
        progress.remainingBytes = c.remaining;
        EXPECT_DOUBLE_EQ(progressFraction(progress), c.expected) << c.total << " " << c.remaining.value_or(0);
    }
}

TEST(CleanupStatus, TextsOfEachPhase) {
    CleanupProgress progress;
    progress.phase = CleanupPhase::measuring;
    EXPECT_FALSE(showsProgressBar(progress));
    EXPECT_EQ(checkedText(progress), "0 B checked \u00B7 0 files");
    EXPECT_EQ(elapsedText(progress), "0s");

    // Gigabytes are printed with two decimals, whereas megabytes further down get one.
    progress.checkedBytes = 1'288'490'189; // 1.2 GB
    progress.checkedFiles = 4512;
    progress.elapsedSeconds = 12;
    EXPECT_EQ(checkedText(progress), "1.20 GB checked \u00B7 4512 files");
    EXPECT_EQ(elapsedText(progress), "12s");

    for (CleanupPhase phase : {CleanupPhase::clearing, CleanupPhase::finishing}) {
        progress.phase = phase;
        EXPECT_TRUE(showsProgressBar(progress));
    }
    for (CleanupPhase phase : {CleanupPhase::idle, CleanupPhase::verifying}) {
        progress.phase = phase;
        EXPECT_FALSE(showsProgressBar(progress));
    }
    // Half of 3 MB is 1.5 MB. The removed counters are separate from the checked ones set above,
    // which keep their values.
    progress.removedBytes = 3 * kMiB / 2;
    progress.removedFiles = 120;
    progress.totalFiles = 4512;
    EXPECT_EQ(removedBytesText(progress), "1.5 MB removed");
    EXPECT_EQ(removedFilesText(progress), "120/4512 files");
}

TEST(ScanActivity, CountsTheLocationBeingMeasured) {
    CacheScanProgress progress{"/c/Media Cache Files", 367'211'315, 10};
    // 367,211,315 / 1,048,576 is 350.2 to one decimal. The path does not appear in the text.
    EXPECT_EQ(scanActivityText(progress), "Measuring cache... 350.2 MB checked");
    EXPECT_EQ(scanActivityText({}), "Measuring cache... 0 B checked");
}

TEST(ResultLine, IsOrangeWithATooltipOnlyWhenThereAreProblems) {
    PublishedState state;
    state.lastResult = "Removed 1.50 GB \u00B7 3 files\nVerified 0 B remaining";
    EXPECT_EQ(resultLineText(state), state.lastResult);
    EXPECT_FALSE(resultLineHasProblems(state));
    EXPECT_EQ(resultLineColor(state), palette::textSecondary);
    EXPECT_EQ(resultLineTooltip(state), "");

    // Any purge error or scan warning turns the line orange. The tooltip lists purge errors before
    // warnings, one per line with no trailing line break.
    state.purgeErrors = {"/a/x: No such file or directory", "/a/y: Permission denied"};
    state.scanWarnings = {"/w: Permission denied"};
    EXPECT_EQ(resultLineColor(state), palette::warningOrange);
    EXPECT_EQ(resultLineTooltip(state),
              "/a/x: No such file or directory\n/a/y: Permission denied\n/w: Permission denied");

    // With no result text, a warning still needs something to show, so a fixed sentence takes its
    // place and the detail stays in the tooltip.
    PublishedState warningsOnly;
    warningsOnly.scanWarnings = {"/w: Permission denied"};
    EXPECT_EQ(resultLineText(warningsOnly), "Some cache folders could not be read");
    EXPECT_EQ(resultLineColor(warningsOnly), palette::warningOrange);
    EXPECT_EQ(resultLineTooltip(warningsOnly), "/w: Permission denied");
}

TEST(Footer, ClearAllIsDisabledWithNothingMeasuredOrWhileClearing) {
    PublishedState state;
    EXPECT_TRUE(clearAllIsDisabled(state));
    EXPECT_EQ(clearAllText(state), "clear all");
    // A single byte is enough to enable the button, and a running clear disables it again whatever
    // the size.
    state.apps = {app("Ae", {item("/a", 1)})};
    EXPECT_FALSE(clearAllIsDisabled(state));
    state.isClearing = true;
    EXPECT_TRUE(clearAllIsDisabled(state));
    EXPECT_EQ(clearAllText(state), "clearing...");
}

TEST(Rows, TooltipListsNameAndPathOfEachItemOrExplainsAnEmptyApplication) {
    // The second item has a name that differs from its last path component, which shows that the
    // tooltip prints the stored name.
    const std::vector<CacheItem> items = {item("/x/Cache", 1), {"Disk Cache", "/d/ae", 2}};
    EXPECT_EQ(rowTooltip(RowKind::app, items), "Cache: /x/Cache\nDisk Cache: /d/ae");
    EXPECT_EQ(rowTooltip(RowKind::shared, items), "Cache: /x/Cache\nDisk Cache: /d/ae");
    // Only an application row explains why it is empty; an empty shared list yields an empty
    // tooltip.
    EXPECT_EQ(rowTooltip(RowKind::app, {}),
              "No persistent disk cache found. Scratch disks and project files are excluded.");
    EXPECT_EQ(rowTooltip(RowKind::shared, {}), "");

    CacheItem inPrefix = item("/h/.wine/drive_c/users/a/AppData/Roaming/Adobe/Common/Peak Files", kMiB);
    inPrefix.name = "Peak Files";
    // A non-empty prefix is inserted between name and path, which tells apart equally named
    // folders from different Wine prefixes.
    inPrefix.prefix = "/h/.wine";
    EXPECT_EQ(rowTooltip(RowKind::shared, {inPrefix}),
              "Peak Files (Wine prefix /h/.wine): /h/.wine/drive_c/users/a/AppData/Roaming/Adobe/Common/Peak Files");
}

// The list is summed before formatting, so 1 GB and half a GB read "1.50 gb", and 2480 MB becomes
// 2480 / 1024 = 2.42 gb. Pending wins over a size that is already known.
TEST(Rows, SizeTextIsLowerCaseOrCheckingWhilePending) {
    struct Case {
        std::vector<CacheItem> items;
        bool pending;
        const char* expected;
    } cases[] = {
        {{item("/a", kGiB), item("/b", kGiB / 2)}, false, "1.50 gb"},
        {{item("/a", 512)}, false, "512 b"},
        {{}, false, "0 b"},
        {{item("/a", 2480 * kMiB)}, false, "2.42 gb"},
        {{item("/a", kGiB)}, true, "checking"},
    };
    for (const auto& c : cases) EXPECT_EQ(rowSizeText(c.items, c.pending), c.expected);
}

// The spinner needs a running clear whose current path is one of the row's folders or lies below
// it, and it then wins over hovering. "/x/Cache2/a" starts with the same characters as "/x/Cache"
// but is outside it, so a bare text prefix match would be wrong. An empty current path matches
// nothing.
TEST(Rows, TrailingControlIsTheSpinnerForTheFoldersAtWorkElseThePillOnHover) {
    const std::vector<CacheItem> items = {item("/x/Cache", 10)};
    struct Case {
        bool isClearing;
        const char* currentPath;
        bool hovering;
        TrailingControl expected;
    } cases[] = {
        {true, "/x/Cache", false, TrailingControl::spinner},
        {true, "/x/Cache/a/b.dat", true, TrailingControl::spinner},
        {true, "/x/Cache2/a", true, TrailingControl::clearPill},
        {true, "/x/Cache2/a", false, TrailingControl::nothing},
        {true, "", false, TrailingControl::nothing},
        {false, "/x/Cache", false, TrailingControl::nothing},
        {false, "/x/Cache", true, TrailingControl::clearPill},
    };
    for (const auto& c : cases) {
        PublishedState state;
        state.isClearing = c.isClearing;
        state.cleanupProgress.currentPath = c.currentPath;
        EXPECT_EQ(trailingControl(state, items, c.hovering), c.expected) << c.currentPath << " " << c.hovering;
    }
    PublishedState idle;
    // The pill needs something to clear, so a zero-byte item hides it just as an empty list does.
    EXPECT_EQ(trailingControl(idle, {item("/x/Empty", 0)}, true), TrailingControl::nothing);
    EXPECT_EQ(trailingControl(idle, {}, true), TrailingControl::nothing);
}

TEST(Rows, ListsApplicationsThenSharedCachesWithDividersBetweenRows) {
    PublishedState state;
    // Pr has no items but still gets a row, unlike in the size bar. Its hovered control stays
    // empty because there is nothing to clear.
    state.apps = {app("Ae", {item("/a", kGiB)}), app("Pr", {}), app("Ps", {item("/p", 512)})};
    auto rows = panelRows(state, kNeverPending);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "Ae");
    EXPECT_EQ(rows[0].name, "Ae app");
    EXPECT_EQ(rows[0].accent, *palette::appSegmentColor("Ae"));
    EXPECT_EQ(rows[0].sizeText, "1.00 gb");
    // Each row carries its control for both hover states, worked out in advance.
    EXPECT_EQ(rows[0].controlWhenIdle, TrailingControl::nothing);
    EXPECT_EQ(rows[0].controlWhenHovered, TrailingControl::clearPill);
    EXPECT_EQ(rows[1].controlWhenHovered, TrailingControl::nothing);
    EXPECT_EQ(rows[2].sizeText, "512 b");
    EXPECT_EQ((std::vector<bool>{rows[0].showsDivider, rows[1].showsDivider, rows[2].showsDivider}),
              (std::vector<bool>{true, true, false}));

    // A non-empty shared list adds one row after the applications. Ps is then no longer last, so
    // its divider flips from false to true.
    state.sharedCaches = {{"Media Cache", "/s/Media Cache", 5}};
    state.isClearing = true;
    rows =
        panelRows(state, [](const std::vector<CacheItem>& items) { return items.size() == 1 && items[0].size == 5; });
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].key, kSharedRowKey);
    EXPECT_EQ(rows[3].kind, RowKind::shared);
    EXPECT_EQ(rows[3].name, "Shared cache");
    EXPECT_EQ(rows[3].accent, *palette::appSegmentColor("Shared"));
    EXPECT_EQ(rows[3].tooltip, "Media Cache: /s/Media Cache");
    EXPECT_EQ(rows[3].sizeText, "checking");
    EXPECT_TRUE(rows[3].clearIsDisabled);
    EXPECT_EQ(
        (std::vector<bool>{rows[0].showsDivider, rows[1].showsDivider, rows[2].showsDivider, rows[3].showsDivider}),
        (std::vector<bool>{true, true, true, false}));
}

} // namespace
} // namespace vantora
