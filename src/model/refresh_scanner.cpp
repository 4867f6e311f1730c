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
    const bool mayReuse = sizing == ScanSizing::changes && lastScan_ && start - lastScanStart_ < kRediscoveryPeriod;
    if (mayReuse && sizes_.vouchesForEveryFolder()) {
        if (auto reused = reusedScan(sources)) return std::move(*reused);
    }
    ScanResult result = runScan(sources, &sizes_, sizing, prefixes_, cancellation, std::move(progress));
    if (cancellation->isCancelled() || sizing == ScanSizing::presence) {
        lastScan_.reset();
    } else {
        lastScan_ = result;
        lastScanStart_ = start;
    }
    return result;
}

std::optional<ScanResult> RefreshScanner::reusedScan(const ScanSources& sources) const {
    ScanResult result = *lastScan_;
    const auto processes = getAdobeProcesses(sources.procRoot);
    for (const SupportedApp& supported : sources.supportedApps) {
        AdobeApp now;
        countRunning(now, supported, processes);
        const auto listed = std::ranges::find(result.apps, supported.shortName, &AdobeApp::shortName);
        const bool wasRunning = listed != result.apps.end() && listed->isRunning;
        if (now.isRunning != wasRunning) return std::nullopt;
        if (listed != result.apps.end()) listed->liveRAMBytes = now.liveRAMBytes;
    }
    result.memory = getSystemMemory(sources.procRoot);
    return result;
}

} // namespace vantora
