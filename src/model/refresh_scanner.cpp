#include "model/refresh_scanner.h"

#include "inventory/cache_records.h"
#include "inventory/supported_apps.h"
#include "inventory/system_memory.h"

#include <algorithm>

namespace vantora {

ScanResult RefreshScanner::scan(const ScanSources& sources, ScanSizing sizing,
                                const std::shared_ptr<CacheScanCancellation>& cancellation,
                                ScanContext::ProgressSink progress) {
    const TimePoint start = clock_.now();
    const bool mayReuse = sizing == ScanSizing::changes && lastScan_ && discoveryStands(start);
    if (mayReuse && sizes_.vouchesForEveryFolder()) {
        if (auto activity = activityOfListedApps(sources)) {
            ScanResult result;
            result.activityOfPublishedApps = std::move(activity);
            result.memory = getSystemMemory(sources.procRoot);
            return result;
        }
    }
    ScanResult result = runScan(sources, &sizes_, &discovery_, sizing, prefixes_, cancellation, std::move(progress));
    if (cancellation->isCancelled() || sizing == ScanSizing::presence) {
        lastScan_.reset();
    } else {
        lastScan_.emplace();
        for (const AdobeApp& app : result.apps) lastScan_->push_back({app.shortName, app.isRunning});
        lastScanStart_ = start;
    }
    return result;
}

bool RefreshScanner::discoveryStands(TimePoint now) {
    const Duration since = now - lastScanStart_;
    if (since >= kRediscoveryBackstop) return false;
    switch (discovery_.inputsSinceScan()) {
    case DiscoveryInputs::unchanged: return true;
    case DiscoveryInputs::unwatched: return since < kUnwatchedRediscoveryPeriod;
    case DiscoveryInputs::changed: return false;
    }
    return false;
}

std::optional<std::vector<AppActivity>> RefreshScanner::activityOfListedApps(const ScanSources& sources) const {
    const auto processes = getAdobeProcesses(sources.procRoot);
    std::vector<AppActivity> activity;
    for (const SupportedApp& supported : sources.supportedApps) {
        const AppActivity now = activityOf(supported, processes);
        const auto listed = std::ranges::find(*lastScan_, supported.shortName, &ListedApp::shortName);
        const bool wasRunning = listed != lastScan_->end() && listed->isRunning;
        if (now.isRunning != wasRunning) return std::nullopt;
        if (listed != lastScan_->end()) activity.push_back(now);
    }
    return activity;
}

} // namespace vantora
