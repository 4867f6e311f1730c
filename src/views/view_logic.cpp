/*
 * Derives the panel's texts, colours, fractions and rows from the manager's published state. The
 * functions keep nothing between calls, so they can be called in any order and give matching
 * answers for the same state. The total from totalCacheSize drives the header, the size bar and
 * the clear-all button, while panelRows combines the tooltip, size text and trailing control of
 * each row. A running clear takes precedence over a visible scan in the status area.
 */
#include "views/view_logic.h"

#include "model/clear_target.h"
#include "platform/lower_cased.h"
#include "platform/path_text.h"
#include "platform/saturating_add.h"
#include "size_text/cache_size_text.h"

#include <algorithm>

namespace vantora {
namespace {

// The escape is stored in the compiler's execution character set, which has to be UTF-8 because
// the panel model decodes these strings as UTF-8.
constexpr const char* kMiddleDot = "\u00B7";

// Puts a line break only between lines, so {"a"} and {"b", "c"} give "a\nb\nc", and two empty
// lists give an empty string.
std::string joinedLines(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::string joined;
    // Looping over pointers avoids copying both vectors into the initializer list.
    for (const auto* lines : {&first, &second})
        for (const auto& line : *lines) {
            if (!joined.empty()) joined += '\n';
            joined += line;
        }
    return joined;
}

} // namespace

// The sum goes through saturatingAdd, as a plain unsigned addition could wrap a huge total round
// to a small one.
std::uint64_t totalCacheSize(const PublishedState& state) {
    std::uint64_t total = cacheItemsTotal(state.sharedCaches);
    for (const auto& app : state.apps) total = saturatingAdd(total, cacheItemsTotal(app.cacheItems));
    return total;
}

// A total of zero counts as unknown only until a scan has completed; after that it is a real
// result and is shown as a number.
bool sizeIsBeingMeasured(const PublishedState& state) {
    const std::uint64_t total = totalCacheSize(state);
    return sizeAwaitsClear(state, total) || (total == 0 && !state.hasCompletedScan);
}

std::string headerAmountText(const PublishedState& state) {
    return sizeIsBeingMeasured(state) ? "--" : CacheSizeText::number(totalCacheSize(state));
}

// Uses the same total as headerAmountText, so that the number and its unit belong together.
std::string headerUnitText(const PublishedState& state) {
    return CacheSizeText::unit(totalCacheSize(state));
}

std::string headerLabelText(const PublishedState& state) {
    return state.isClearing ? "remaining" : "cached";
}

bool refreshIsDisabled(const PublishedState& state) {
    return state.isClearing || state.showsScanActivity;
}

// Sizes of 300, 0 and 100 for the applications and 600 for the shared caches give the fractions
// 0.3, 0.1 and 0.6; the empty application gets no segment.
std::vector<BarSegment> barSegments(const PublishedState& state) {
    std::vector<BarSegment> segments;
    const std::uint64_t total = totalCacheSize(state);
    // Also keeps the division below from dividing by zero.
    if (total == 0) return segments;
    const auto whole = static_cast<double>(total);
    const auto append = [&](const std::vector<CacheItem>& items, std::string_view key) {
        const std::uint64_t size = cacheItemsTotal(items);
        if (size > 0) segments.push_back({static_cast<double>(size) / whole, palette::accentColor(key)});
    };
    // The order and the colour keys are the same as in panelRows, so a segment matches its row.
    for (const auto& app : state.apps) append(app.cacheItems, app.shortName);
    append(state.sharedCaches, kSharedRowKey);
    return segments;
}

// For a bar 302 wide, the fractions 0.99 and 0.01 share 300 after one gap. They become 297 and 3,
// and the second is raised to 6, so the strip needs 305 with its gap.
std::vector<double> segmentWidths(const std::vector<double>& fractions, double barWidth) {
    std::vector<double> widths;
    // Without this return, size() - 1 would wrap round for an empty list.
    if (fractions.empty()) return widths;
    const double gaps = kBarSegmentSpacing * static_cast<double>(fractions.size() - 1);
    for (double fraction : fractions) widths.push_back(std::max((barWidth - gaps) * fraction, kBarMinimumSegmentWidth));
    return widths;
}

// The order of the tests is the priority: a clear hides scan activity, and both hide the last
// result. Scan warnings alone are enough for a result line.
StatusArea statusArea(const PublishedState& state) {
    if (state.isClearing) return StatusArea::cleanupStatus;
    if (state.showsScanActivity) return StatusArea::scanActivity;
    if (!state.lastResult.empty() || !state.scanWarnings.empty()) return StatusArea::resultLine;
    return StatusArea::nothing;
}

std::string elapsedText(const CleanupProgress& progress) {
    return std::to_string(progress.elapsedSeconds) + "s";
}

bool showsProgressBar(const CleanupProgress& progress) {
    return progress.phase == CleanupPhase::clearing || progress.phase == CleanupPhase::finishing;
}

// With 200 bytes in total and 50 remaining the result is 0.75. Should the remaining figure grow to
// 250, the floating-point result is -0.25 and is clamped to 0, where unsigned subtraction would
// wrap.
double progressFraction(const CleanupProgress& progress) {
    if (progress.totalBytes == 0 || !progress.remainingBytes) return 0.0;
    const double left = static_cast<double>(*progress.remainingBytes) / static_cast<double>(progress.totalBytes);
    return std::min(1.0, std::max(0.0, 1.0 - left));
}

std::string removedBytesText(const CleanupProgress& progress) {
    return CacheSizeText::description(progress.removedBytes) + " removed";
}

std::string removedFilesText(const CleanupProgress& progress) {
    return std::to_string(progress.removedFiles) + "/" + std::to_string(progress.totalFiles) + " files";
}

std::string checkedText(const CleanupProgress& progress) {
    return CacheSizeText::description(progress.checkedBytes) + " checked " + kMiddleDot + " " +
           std::to_string(progress.checkedFiles) + " files";
}

std::string scanActivityText(const CacheScanProgress& progress) {
    return "Measuring cache... " + CacheSizeText::description(progress.bytes) + " checked";
}

// Where statusArea chooses the result line, an empty `lastResult` means that there are scan
// warnings, which the fallback text describes.
std::string resultLineText(const PublishedState& state) {
    return state.lastResult.empty() ? "Some cache folders could not be read" : state.lastResult;
}

// Scan warnings count as well as clear errors, so the line can be orange even after a clear
// without errors.
bool resultLineHasProblems(const PublishedState& state) {
    return !state.purgeErrors.empty() || !state.scanWarnings.empty();
}

Rgba resultLineColor(const PublishedState& state) {
    return resultLineHasProblems(state) ? palette::warningOrange : palette::textSecondary;
}

std::string resultLineTooltip(const PublishedState& state) {
    return joinedLines(state.purgeErrors, state.scanWarnings);
}

bool clearAllIsDisabled(const PublishedState& state) {
    return state.isClearing || totalCacheSize(state) == 0;
}

std::string clearAllText(const PublishedState& state) {
    return state.isClearing ? "clearing..." : "clear all";
}

// Only an application gets the hint for an empty list; an empty shared list gives an empty
// tooltip.
std::string rowTooltip(RowKind kind, const std::vector<CacheItem>& items) {
    if (items.empty() && kind == RowKind::app)
        return "No persistent disk cache found. Scratch disks and project files are excluded.";
    std::string tooltip;
    for (const auto& item : items) {
        if (!tooltip.empty()) tooltip += '\n';
        tooltip +=
            item.name + (item.prefix.empty() ? "" : " (Wine prefix " + item.prefix + ")") + ": " + locationText(item);
    }
    return tooltip;
}

TrailingControl trailingControl(const PublishedState& state, const std::vector<CacheItem>& items, bool isHovering) {
    if (state.isClearing) {
        const std::string& current = state.cleanupProgress.currentPath;
        // The spinner does not depend on hovering or on the size, so a row being cleared keeps it
        // even when its total has reached zero.
        if (std::ranges::any_of(items, [&](const CacheItem& item) { return isSameOrInside(current, item.path); }))
            return TrailingControl::spinner;
    }
    // Other rows also get here during a clear and can still show the pill on hover;
    // PanelRow::clearIsDisabled then marks it as disabled.
    if (cacheItemsTotal(items) == 0 || !isHovering) return TrailingControl::nothing;
    return TrailingControl::clearPill;
}

std::string rowSizeText(const std::vector<CacheItem>& items, bool sizeIsPending) {
    return sizeIsPending ? "checking" : lowerCased(CacheSizeText::description(cacheItemsTotal(items)));
}

// Works out the trailing control for both hover states in advance, so a view can switch between
// them without asking again.
std::vector<PanelRow> panelRows(const PublishedState& state, const SizePendingTest& isSizePending) {
    std::vector<PanelRow> rows;
    const auto append = [&](std::string key, RowKind kind, std::string name, const std::vector<CacheItem>& items) {
        // Must come before the push_back, which moves `key` away.
        const Rgba accent = palette::accentColor(key);
        rows.push_back({std::move(key), kind, std::move(name), accent, rowTooltip(kind, items),
                        rowSizeText(items, isSizePending(items)), trailingControl(state, items, false),
                        trailingControl(state, items, true), state.isClearing, true});
    };
    // An application without caches still gets a row, whereas the shared row appears only if its
    // list has entries.
    for (const auto& app : state.apps) append(app.shortName, RowKind::app, app.appName, app.cacheItems);
    if (!state.sharedCaches.empty())
        append(kSharedRowKey, RowKind::shared, std::string(kSharedCacheTitle), state.sharedCaches);
    // Rows are added with a divider because the last one is known only here. The check matters, as
    // back() on an empty vector is undefined.
    if (!rows.empty()) rows.back().showsDivider = false;
    return rows;
}

} // namespace vantora
