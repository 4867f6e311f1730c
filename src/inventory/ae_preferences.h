#pragma once

#include "inventory/scan_context.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantora {

// What one After Effects preference file says of its disk cache.
struct AEDiskCacheSettings {
    std::optional<std::string> folder;
    std::optional<double> maxSize;

    friend bool operator==(const AEDiskCacheSettings&, const AEDiskCacheSettings&) = default;
};

// The disk-cache size limit of the newest release version, in gigabytes.
std::optional<double> readAEDiskCacheLimit(ScanContext& context);
// The same below another folder of Adobe's preferences (the one holding the "After Effects" folders).
std::optional<double> readAEDiskCacheLimit(ScanContext& context, const std::string& adobePreferences);

// Every disk-cache folder that the release and beta preferences of the home name; distinct, sorted.
std::vector<std::string> readAEDiskCacheFolders(ScanContext& context);

// The absolute path on this system of a folder as a preference file writes it; absent when the
// text names none.
using FolderOfText = std::function<std::optional<std::string>(const std::string&)>;

// The same for the preferences below another folder of Adobe's preferences (the one holding the
// "After Effects" folders), whose folder texts `folderOfText` reads.
std::vector<std::string> readAEDiskCacheFolders(ScanContext& context, const std::string& adobePreferences,
                                                const FolderOfText& folderOfText);

// Adds to `folders` every "Disk Cache - …" folder in `folder` (a link there followed), and in its
// numerically named folders down to two levels below it (`depth` being the depth of `folder`), by
// the one tree walk: no link below it followed, no other mount entered.
void findDiskCacheDirectories(ScanContext& context, const std::string& folder, int depth,
                              std::set<std::string>& folders);
std::optional<std::string> latestVersionDir(const std::string& folder);
std::optional<std::string> findAEPrefsFile(ScanContext& context, const std::string& versionFolder);
// The largest preference file read, as for the settings file: After Effects writes far less,
// and a larger file is refused with a warning, so that a huge or sparse one cannot stall every
// scan (each is parsed whole, and every scan reads it again).
inline constexpr std::size_t kMaxAEPrefsFileBytes = 1024 * 1024;

// The disk-cache values of one preference file. A folder that holds a NUL is absent, with a
// warning naming the file.
AEDiskCacheSettings parseAEDiskCacheSettings(ScanContext& context, const std::string& file);

} // namespace vantora
