#pragma once

#include "inventory/adobe_processes.h"
#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "inventory/discovery_watch.h"
#include "inventory/incremental_sizer.h"
#include "inventory/scan_context.h"
#include "inventory/supported_apps.h"
#include "inventory/wine_prefixes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// Where a scan looks: the home folder, the supported applications, the folders that hold
// installed applications, the /proc tree and the places of Wine prefixes.
struct ScanSources {
    std::string home;
    std::vector<SupportedApp> supportedApps;
    std::vector<std::string> applicationDirectories;
    std::string procRoot;
    WinePrefixPlaces winePrefixPlaces;
};

// The Wine prefixes of the last scan that looked for them. A scan of changes uses them as they
// are, so that the idle refresh reads none of the front ends' files; every other scan looks anew.
// Absent before the first scan.
using KnownWinePrefixes = std::optional<std::vector<WinePrefix>>;

// How much of each cache folder a scan measures.
enum class ScanSizing {
    changes,    // what changed since the last scan, through the incremental sizer
    everything, // every folder whole, remembered anew by the incremental sizer
    // Only finds the folders, each listed with the size of the first file found in it (a lower
    // bound), for a clear that measures them itself; the incremental sizer is left alone.
    presence,
};

// Whether an application runs, and its resident bytes: what changes from one second to the next
// while its caches stay as they are.
struct AppActivity {
    bool isRunning = false;
    std::uint64_t liveRAMBytes = 0;

    friend bool operator==(const AppActivity&, const AppActivity&) = default;
};

// What one scan found, ready to publish.
struct ScanResult {
    std::vector<AdobeApp> apps;
    std::vector<CacheItem> sharedCaches;
    SystemMemoryInfo memory;
    std::vector<std::string> warnings;
    // Set only by a refresh that found nothing anew: the applications, caches and warnings
    // published last stay as they are (the lists above are empty), all but the activity of each
    // listed application, given here in list order. Thousands of cache folders are not copied
    // every second to say that they did not change.
    std::optional<std::vector<AppActivity>> activityOfPublishedApps;
};

// Whether the processes that `supported` matches run, and their resident bytes.
AppActivity activityOf(const SupportedApp& supported, const std::vector<ProcInfo>& processes);

// The worker's side of a scan: finds and sizes every application's caches and the shared caches,
// in the home and in the Wine prefixes (`prefixes`, looked for anew unless the scan only measures
// changes), each folder listed once, as `sizing` says: through `sizes` when given, which
// re-measures only what changed unless everything is to be measured; without it every folder is
// measured whole and nothing is remembered. `discovery`, when given, watches anew what the scan
// reads to find the folders (not in a scan that only finds them). Stops early, with what it has,
// once `cancellation` is set; `progress` hears of the folder being measured.
ScanResult runScan(const ScanSources& sources, IncrementalSizer* sizes, DiscoveryWatch* discovery, ScanSizing sizing,
                   KnownWinePrefixes& prefixes, std::shared_ptr<CacheScanCancellation> cancellation,
                   ScanContext::ProgressSink progress);

} // namespace vantora
