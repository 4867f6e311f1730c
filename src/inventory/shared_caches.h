#pragma once

#include "inventory/cache_records.h"
#include "inventory/scan_context.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vantora {

struct NamedPath {
    std::string name;
    std::string path;

    friend bool operator==(const NamedPath&, const NamedPath&) = default;
};

// The five fixed shared locations below `home`.
std::vector<NamedPath> sharedCachePaths(const std::string& home);

// The largest common preference file read: they hold a few kilobytes of settings, and a larger
// one is refused with a warning rather than parsed on every scan.
inline constexpr std::size_t kMaxCommonPreferencesBytes = 1024 * 1024;

// The media cache locations that one of Adobe's common preference files (an XML or binary
// property list) names. A file that cannot be read, is larger than kMaxCommonPreferencesBytes
// or is not a property list, and a folder that holds a NUL, each cost one warning.
std::vector<NamedPath> mediaCacheLocationsNamedIn(ScanContext& context, const std::string& file);

// The shared cache items, including the folders Adobe's common preferences name; largest first.
std::vector<CacheItem> scanSharedCaches(ScanContext& context);

} // namespace vantora
