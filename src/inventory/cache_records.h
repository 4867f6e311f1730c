#pragma once

#include "platform/file_name_filter.h"
#include "platform/folder_identity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// One cache location: a folder whose contents may be cleared.
struct CacheItem {
    std::string name;
    std::string path;
    std::uint64_t size = 0;
    // The folder the scan measured at `path`: a clear empties this very folder or nothing, even
    // if another one has taken its path since.
    FolderIdentity identity = {};
    // The Wine prefix it was found in; empty for the home's own folders.
    std::string prefix = {};
    // Which files of the folder the item is: all of them, or some directly in it (scratch files
    // in a TEMP folder that holds much else).
    FileNameFilter files = {};

    friend bool operator==(const CacheItem&, const CacheItem&) = default;
};

// Where the item is, for people: its path, followed by the name patterns of its files when it is
// not the whole folder ("…/Temp (Photoshop Temp*, ~PST*.tmp)").
std::string locationText(const CacheItem& item);

// The sum of the items' sizes (saturating); an empty list sums to 0.
std::uint64_t cacheItemsTotal(const std::vector<CacheItem>& items);

// One supported application as last scanned.
struct AdobeApp {
    std::string appName; // the SupportedApp::displayName of its row in the table
    std::string shortName;
    std::string icon;
    bool isRunning = false;
    std::uint64_t liveRAMBytes = 0;
    std::vector<CacheItem> cacheItems;
    std::optional<double> diskCacheLimitGB;

    friend bool operator==(const AdobeApp&, const AdobeApp&) = default;
};

struct SystemMemoryInfo {
    std::uint64_t totalRAM = 0;
    std::uint64_t usedRAM = 0;
    std::uint64_t freeRAM = 0;

    friend bool operator==(const SystemMemoryInfo&, const SystemMemoryInfo&) = default;
};

// The running scan's progress: the root being measured and that root's counters.
struct CacheScanProgress {
    std::string currentPath;
    std::uint64_t bytes = 0;
    std::int64_t files = 0;

    friend bool operator==(const CacheScanProgress&, const CacheScanProgress&) = default;
};

} // namespace vantora
