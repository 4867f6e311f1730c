#include "inventory/ae_preferences.h"
#include "inventory/cache_locations.h"
#include "inventory/installed_apps.h"
#include "inventory/shared_caches.h"
#include "inventory/system_memory.h"
#include "inventory/unique_cache_items.h"
#include "model/cache_manager.h"
#include "platform/path_text.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace vantora {

using namespace std::chrono_literals;

struct CacheManager::ScanResult {
    std::vector<AdobeApp> apps;
    std::vector<CacheItem> sharedCaches;
    SystemMemoryInfo memory;
    std::vector<std::string> warnings;
};

namespace {

constexpr auto kProgressInterval = 1s;

// Lists every folder once: an item nested in another listed folder goes, whichever list holds
// the outer one, and a folder reached twice stays only at its first place (applications in
// table order, then the shared caches).
void keepEachFolderOnce(std::vector<AdobeApp>& apps, std::vector<CacheItem>& shared) {
    std::vector<CacheItem> all;
    for (const auto& app : apps) all.insert(all.end(), app.cacheItems.begin(), app.cacheItems.end());
    all.insert(all.end(), shared.begin(), shared.end());
    std::unordered_set<std::string> keep;
    for (const auto& item : uniqueCacheItems(all)) keep.insert(resolvedPath(item.path));

    std::unordered_set<std::string> seen;
    const auto filter = [&](std::vector<CacheItem>& items) {
        std::erase_if(items, [&](const CacheItem& item) {
            const std::string resolved = resolvedPath(item.path);
            return !keep.contains(resolved) || !seen.insert(resolved).second;
        });
    };
    for (auto& app : apps) filter(app.cacheItems);
    filter(shared);
}

} // namespace

void CacheManager::scan(bool showActivity) {
    if (state_.isClearing) return;
    if (state_.isScanning) {
        if (showActivity && !state_.showsScanActivity) {
            state_.showsScanActivity = true;
            notifyObservers();
        }
        return;
    }
    // The first scan is always shown; later silent requests stay silent.
    performScan(showActivity || !state_.hasCompletedScan);
}

void CacheManager::performScan(bool showActivity) {
    auto token = std::make_shared<CacheScanCancellation>();
    scanCancellation_ = token;
    state_.isScanning = true;
    state_.showsScanActivity = showActivity;
    state_.scanProgress = {};
    state_.totalRAMGB = physicalMemoryGB();
    notifyObservers();

    worker_.submit([weak = weak_from_this(), token, showActivity] {
        auto self = weak.lock();
        if (!self) return;
        auto result = self->runScan(token, showActivity);
        self->postToMain([token, result = std::move(result)](CacheManager& manager) mutable {
            manager.completeScan(token, std::move(result));
        });
    });
}

CacheManager::ScanResult CacheManager::runScan(const std::shared_ptr<CacheScanCancellation>& token, bool showActivity) {
    // Progress goes out at once the first time, then at most once per second; later reports
    // are dropped, not delayed.
    std::mutex publicationLock;
    std::optional<TimePoint> lastPublication;
    const auto progressSink = [&, token](const CacheScanProgress& progress) {
        if (token->isCancelled()) return;
        {
            std::lock_guard hold(publicationLock);
            const TimePoint now = environment_.clock.now();
            if (lastPublication && now - *lastPublication < kProgressInterval) return;
            lastPublication = now;
        }
        postToMain([token, progress](CacheManager& manager) {
            if (token->isCancelled()) return;
            manager.state_.scanProgress = progress;
            manager.notifyObservers();
        });
    };
    ScanContext context(home_, token, progressSink);
    // A shown scan measures everything; a silent one re-measures only what changed.
    sizes_.beginScan(showActivity);
    context.useIncrementalSizer(&sizes_);

    const auto installed = findInstalledApps(appDefs_, applicationDirectories_);
    const auto processes = getAdobeProcesses(environment_.procRoot);

    ScanResult result;
    for (const AppDef& def : appDefs_) {
        if (token->isCancelled()) break;
        AdobeApp app{def.displayName, def.shortName, def.icon, false, 0, {}, std::nullopt};
        for (const ProcInfo& process : processes) {
            if (process.name.find(def.processMatch) == std::string::npos) continue;
            app.isRunning = true;
            app.liveRAMBytes += process.rssKB * 1024;
        }
        app.cacheItems = scanCachesFor(context, def);
        const bool isInstalled = std::any_of(installed.begin(), installed.end(),
                                             [&](const AppDef& row) { return row.shortName == def.shortName; });
        if (!isInstalled && !app.isRunning && app.cacheItems.empty()) continue;
        if (def.hasDiskCachePreferences) app.diskCacheLimitGB = readAEDiskCacheLimit(context);
        result.apps.push_back(std::move(app));
    }
    if (!token->isCancelled()) result.sharedCaches = scanSharedCaches(context);

    // Folders no longer found are let go only after a whole scan.
    if (!token->isCancelled()) sizes_.endScan();
    keepEachFolderOnce(result.apps, result.sharedCaches);
    result.memory = getSystemMemory(environment_.procRoot);
    result.warnings = context.warnings();
    return result;
}

void CacheManager::completeScan(const std::shared_ptr<CacheScanCancellation>& token, ScanResult result) {
    state_.isScanning = false;
    state_.showsScanActivity = false;
    if (!token->isCancelled()) {
        state_.apps = std::move(result.apps);
        state_.sharedCaches = std::move(result.sharedCaches);
        state_.systemMemory = result.memory;
        std::sort(result.warnings.begin(), result.warnings.end());
        result.warnings.erase(std::unique(result.warnings.begin(), result.warnings.end()), result.warnings.end());
        state_.scanWarnings = std::move(result.warnings);
        state_.hasCompletedScan = true;
    }
    notifyObservers();
}

void CacheManager::startRefreshing() {
    if (refreshTimer_) return;
    scan(true);
    refreshTimer_ = environment_.mainQueue.startRepeatingTimer(1000ms, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->scan(false);
    });
}

void CacheManager::stopRefreshing() {
    refreshTimer_.reset();
}

bool CacheManager::isSizePending(const std::vector<CacheItem>& items) const {
    if (!state_.isClearing) return false;
    const bool covered = std::any_of(items.begin(), items.end(), [&](const CacheItem& item) {
        return state_.cleanupTargetPaths.contains(item.path);
    });
    if (!covered) return false;
    const CleanupPhase phase = state_.cleanupProgress.phase;
    if (phase == CleanupPhase::measuring || phase == CleanupPhase::verifying) return true;
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.size;
    return total == 0;
}

} // namespace vantora
