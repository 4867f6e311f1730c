#pragma once

#include "inventory/cache_records.h"
#include "model/cleanup_progress.h"

#include <set>
#include <string>
#include <vector>

namespace vantora {

// Everything the views show, written only on the main queue.
struct PublishedState {
    std::vector<AdobeApp> apps;
    std::vector<CacheItem> sharedCaches;
    bool isScanning = false;
    SystemMemoryInfo systemMemory;
    double totalRAMGB = 0.0;
    bool isClearing = false;
    CleanupProgress cleanupProgress;
    std::set<std::string> cleanupTargetPaths;
    bool showsScanActivity = false;
    bool hasCompletedScan = false;
    CacheScanProgress scanProgress;
    std::string lastResult;
    std::vector<std::string> purgeErrors;
    std::vector<std::string> scanWarnings;
};

// Every application's items in list order, then the shared caches.
std::vector<CacheItem> allCacheItems(const std::vector<AdobeApp>& apps, const std::vector<CacheItem>& sharedCaches);

} // namespace vantora
