#pragma once

#include "inventory/cache_records.h"
#include "model/cleanup_progress.h"

#include <cstddef>
#include <cstdint>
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
    std::vector<std::string> filesInUse; // of the last clear: left in place since programs held them open
    std::vector<std::string> scanWarnings;
    // Counts the changes of `apps` (all but whether each runs and its memory), `sharedCaches` and
    // `scanWarnings`, so that a view knows that thousands of folders are as it showed them without
    // comparing them all. Equal counts mean unchanged; different ones may still hold the same (a
    // clear that set a size to what it was).
    std::uint64_t findingsRevision = 0;
};

// Whether a size that reads `bytes` waits for the running clear to measure it: while the clear
// measures or verifies, and while the size reads 0 in between (not measured yet). Meant for the
// sizes of what the clear covers.
bool sizeAwaitsClear(const PublishedState& state, std::uint64_t bytes);

// Every application's items in list order, then the shared caches.
std::vector<CacheItem> allCacheItems(const std::vector<AdobeApp>& apps, const std::vector<CacheItem>& sharedCaches);

// Where each item of a clear is listed (under any application and among the shared caches), found
// once when the clear starts, so that each size the clear publishes reaches its listed copies
// without a search through every list.
class ListedItemPlaces {
public:
    ListedItemPlaces() = default;
    ListedItemPlaces(const PublishedState& state, const std::vector<CacheItem>& items);

    // Sets the size of every listed copy of `items[item]`; a place whose item the lists no
    // longer hold there is passed over.
    void setSize(PublishedState& state, std::size_t item, std::uint64_t bytes) const;

private:
    static constexpr std::size_t kSharedCaches = SIZE_MAX; // in place of an application's index
    struct Place {
        std::size_t app;
        std::size_t item;
    };

    std::vector<std::string> paths_;
    std::vector<std::vector<Place>> places_;
};

} // namespace vantora
