#pragma once

#include "inventory/scan_context.h"

#include <cstddef>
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

// Every disk-cache folder that the release and beta preferences name; distinct, sorted.
std::vector<std::string> readAEDiskCacheFolders(ScanContext& context);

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
std::optional<std::string> extractQuotedValue(const std::string& line);

} // namespace vantora
