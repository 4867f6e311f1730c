#pragma once

#include "platform/file_name_filter.h"
#include "platform/folder_identity.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// One row of the table of supported applications.
struct AppDef {
    std::string displayName;
    std::string shortName;
    std::string icon;
    std::string folderMatch;
    std::string processMatch;
    std::string cacheMatch;
    // Further prefixes, lower-cased, of the entries in the user's caches folder that belong to this application.
    std::vector<std::string> extraCachePrefixes = {};
    // Folders in the user's caches folder that belong to this application whatever their names.
    std::vector<std::string> extraCacheFolders = {};
    // Its cache folders also hold things that are not caches: only the type caches inside are listed.
    bool listsOnlyTypeCaches = false;
    // Its preference files name further disk-cache folders and the disk cache's size limit.
    bool hasDiskCachePreferences = false;
    // In a Windows profile, the type caches in <Local>/Adobe/<this>/Version */<locale>/Caches.
    std::string windowsVersionedCaches = {};
    // In a Windows profile, the files directly in its TEMP folder that are this application's
    // scratch files.
    std::vector<std::string> windowsTempFiles = {};
};

// The six supported applications, in the order in which they are listed everywhere.
const std::vector<AppDef>& supportedApps();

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
    std::string appName;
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

// Shared by the main queue (which cancels) and the worker (which checks); one per scan.
class CacheScanCancellation {
public:
    void cancel() {
        std::lock_guard hold(lock_);
        cancelled_ = true;
    }
    bool isCancelled() const {
        std::lock_guard hold(lock_);
        return cancelled_;
    }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

} // namespace vantora
