#pragma once

#include "inventory/scan_context.h"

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

// The media cache locations that one of Adobe's common preference files (an XML or binary
// property list) names. A file that cannot be read or is not a property list, and a folder
// that holds a NUL, each cost one warning.
std::vector<NamedPath> mediaCacheLocationsNamedIn(ScanContext& context, const std::string& file);

// The shared cache items, including the folders Adobe's common preferences name; largest first.
std::vector<CacheItem> scanSharedCaches(ScanContext& context);

} // namespace vantora
