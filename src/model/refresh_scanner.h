#pragma once

#include "inventory/cache_scan_cancellation.h"
#include "inventory/discovery_watch.h"
#include "inventory/incremental_sizer.h"
#include "model/scan_task.h"
#include "platform/clock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// The refresh's scans, on the worker: what one scan measured is remembered for the next. A silent
// scan for which the notifications vouch for every cache folder and for everything discovery read
// (a new cache folder, an edited preferences file, a link swapped above a cache folder: see
// DiscoveryWatch) reuses the last whole scan's findings and reads again only the running
// applications and the memory figures, so that an idle refresh costs next to nothing however many
// folders it has. The sizer's rechecks that came due, and changes that no notification reports,
// are left to the next whole scan, at most kRediscoveryBackstop later.
class RefreshScanner {
public:
    // A whole scan runs at least this long after the last one, for what no notification reports:
    // a preferences file written through a hard link elsewhere, and the sizer's rechecks (due one by
    // one over IncrementalSizer::kRecheckPeriod), which only a whole scan makes. A fifth of that
    // period: such a change shows within twelve minutes instead of ten, and a whole scan of 8,000
    // cache folders (some 40 ms of a core) every two minutes comes to 0.03 % of one.
    static constexpr Duration kRediscoveryBackstop = IncrementalSizer::kRecheckPeriod / 5;
    // Where some of what discovery read could not be watched (the watch limit, a network file
    // system), its changes show at the latest this long after the last whole scan.
    static constexpr Duration kUnwatchedRediscoveryPeriod = std::chrono::seconds(10);

    explicit RefreshScanner(const Clock& clock, FolderWatchEnvironment notifications = {})
        : clock_(clock), sizes_(clock, notifications), discovery_(std::move(notifications)) {}

    // A reused scan says only what changed since the last whole scan's findings were published
    // (`ScanResult::activityOfPublishedApps`): the caller publishes every result it gets, and
    // calls `forgetLastScan` before anything else changes the findings it published.
    ScanResult scan(const ScanSources& sources, ScanSizing sizing,
                    const std::shared_ptr<CacheScanCancellation>& cancellation, ScanContext::ProgressSink progress);

    // The findings published are about to change otherwise (a clear, a scan of another kind): the
    // next scan is a whole one.
    void forgetLastScan() { lastScan_.reset(); }

private:
    // What a reused scan needs of the last whole scan: which applications it listed, in order,
    // and whether each ran.
    struct ListedApp {
        std::string shortName;
        bool isRunning;
    };

    // Whether what the last whole scan found may stand at `now`, as far as discovery goes.
    bool discoveryStands(TimePoint now);
    // The activity of the applications the last whole scan listed, read anew; none when an
    // application started or stopped running, which may change what is listed.
    std::optional<std::vector<AppActivity>> activityOfListedApps(const ScanSources& sources) const;

    const Clock& clock_;
    IncrementalSizer sizes_;
    DiscoveryWatch discovery_;
    KnownWinePrefixes prefixes_;
    std::optional<std::vector<ListedApp>> lastScan_; // of the last whole scan that ran to its end
    TimePoint lastScanStart_;
};

} // namespace vantora
