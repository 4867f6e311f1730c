#pragma once

#include "inventory/cache_scan_cancellation.h"
#include "inventory/incremental_sizer.h"
#include "model/scan_task.h"
#include "platform/clock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// The refresh's scans, on the worker: what one scan measured is remembered for the next. A silent
// scan for which the notifications vouch for every cache folder, within kRediscoveryPeriod of the
// last whole scan, reuses that scan's findings and reads again only the running applications and
// the memory figures, so that an idle refresh costs next to nothing however many folders it has.
// Other changes (a new cache folder, an edited preferences file, a link swapped above a cache
// folder) and the sizer's rechecks that came due are left to the next whole scan, at most
// kRediscoveryPeriod later.
class RefreshScanner {
public:
    static constexpr Duration kRediscoveryPeriod = std::chrono::seconds(10);

    explicit RefreshScanner(const Clock& clock) : clock_(clock), sizes_(clock) {}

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

    // The activity of the applications the last whole scan listed, read anew; none when an
    // application started or stopped running, which may change what is listed.
    std::optional<std::vector<AppActivity>> activityOfListedApps(const ScanSources& sources) const;

    const Clock& clock_;
    IncrementalSizer sizes_;
    KnownWinePrefixes prefixes_;
    std::optional<std::vector<ListedApp>> lastScan_; // of the last whole scan that ran to its end
    TimePoint lastScanStart_;
};

} // namespace vantora
