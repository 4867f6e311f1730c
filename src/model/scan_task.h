#pragma once

#include "inventory/cache_records.h"
#include "inventory/incremental_sizer.h"
#include "inventory/scan_context.h"

#include <memory>
#include <string>
#include <vector>

namespace vantora {

// Where a scan looks: the home folder, the supported applications, the folders that hold
// installed applications and the /proc tree.
struct ScanSources {
    std::string home;
    std::vector<AppDef> appDefs;
    std::vector<std::string> applicationDirectories;
    std::string procRoot;
};

// What one scan found, ready to publish.
struct ScanResult {
    std::vector<AdobeApp> apps;
    std::vector<CacheItem> sharedCaches;
    SystemMemoryInfo memory;
    std::vector<std::string> warnings;
};

// The worker's side of a scan: finds and sizes every application's caches and the shared caches,
// each folder listed once, through `sizes` when given, which re-measures only what changed unless
// `measureEverything`; without it every folder is measured whole and nothing is remembered.
// Stops early, with what it has, once `cancellation` is set; `progress` hears of the folder
// being measured.
ScanResult runScan(const ScanSources& sources, IncrementalSizer* sizes, bool measureEverything,
                   std::shared_ptr<CacheScanCancellation> cancellation, ScanContext::ProgressSink progress);

} // namespace vantora
