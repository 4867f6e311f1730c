#pragma once

#include "inventory/cache_records.h"
#include "model/cache_manager.h"
#include "views/palette.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the panel shows, derived from the manager's published state. The QML views bind to these
// values and only lay out, hover and animate.
namespace vantora {

// --- Summary header ---------------------------------------------------------------------------

// Every application item plus every shared cache.
std::uint64_t totalCacheSize(const PublishedState& state);
// Whether the header's amount is still being measured and so reads "--".
bool sizeIsBeingMeasured(const PublishedState& state);
std::string headerAmountText(const PublishedState& state);
// The unit of the total, shown also while the amount reads "--".
std::string headerUnitText(const PublishedState& state);
std::string headerLabelText(const PublishedState& state);
bool refreshIsDisabled(const PublishedState& state);

// --- Size bar ---------------------------------------------------------------------------------

struct BarSegment {
    double fraction;
    Rgba color;

    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};

inline constexpr double kBarSegmentSpacing = 2.0;
inline constexpr double kBarMinimumSegmentWidth = 6.0;

// One segment per application with a non-zero total, in list order, then one for the shared
// caches; empty when nothing is cached.
std::vector<BarSegment> barSegments(const PublishedState& state);
// Each segment's share of the bar without the gaps, never under the minimum width; together they
// may overflow the bar, which clips them.
std::vector<double> segmentWidths(const std::vector<double>& fractions, double barWidth);

// --- Status area ------------------------------------------------------------------------------

enum class StatusArea { nothing, cleanupStatus, scanActivity, resultLine };

StatusArea statusArea(const PublishedState& state);

// Cleanup status.
std::string elapsedText(const CleanupProgress& progress);
// Clearing and finishing show a bar with the removed figures; the other phases a checked line.
bool showsProgressBar(const CleanupProgress& progress);
// 1 − remaining ÷ total, clamped to 0…1; 0 while either figure is missing.
double progressFraction(const CleanupProgress& progress);
std::string removedBytesText(const CleanupProgress& progress);
std::string removedFilesText(const CleanupProgress& progress);
std::string checkedText(const CleanupProgress& progress);

// Scan activity.
std::string scanActivityText(const CacheScanProgress& progress);

// Result line.
std::string resultLineText(const PublishedState& state);
bool resultLineHasProblems(const PublishedState& state);
Rgba resultLineColor(const PublishedState& state);
// Clear errors then scan warnings, one a line; empty (no tooltip) when there are none.
std::string resultLineTooltip(const PublishedState& state);

// --- Footer -----------------------------------------------------------------------------------

bool clearAllIsDisabled(const PublishedState& state);
std::string clearAllText(const PublishedState& state);

// --- Rows -------------------------------------------------------------------------------------

enum class RowKind { app, shared };
enum class TrailingControl { nothing, spinner, clearPill };

inline constexpr const char* kSharedRowKey = "Shared";

// "name: location" per item, "name (Wine prefix P): location" for one found in a Wine prefix; the fixed
// hint for an application without caches.
std::string rowTooltip(RowKind kind, const std::vector<CacheItem>& items);
// Spinner while one of the items is being worked on, else the pill on hover over a non-empty row.
TrailingControl trailingControl(const PublishedState& state, const std::vector<CacheItem>& items, bool isHovering);
// Lower case ("1.50 gb", "0 b"), or "checking" while a clear re-measures the items.
std::string rowSizeText(const std::vector<CacheItem>& items, bool sizeIsPending);

// One row of the list as the views draw it.
struct PanelRow {
    std::string key; // the application's short name, or `kSharedRowKey`
    RowKind kind;
    std::string name;
    Rgba accent;
    std::string tooltip;
    std::string sizeText;
    TrailingControl controlWhenIdle;
    TrailingControl controlWhenHovered;
    bool clearIsDisabled;
    // An inset divider follows every row but the last one.
    bool showsDivider;

    friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

using SizePendingTest = std::function<bool(const std::vector<CacheItem>&)>;

// The applications in order, then the shared caches when there are any.
std::vector<PanelRow> panelRows(const PublishedState& state, const SizePendingTest& isSizePending);

} // namespace vantora
