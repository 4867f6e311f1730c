#pragma once

#include "inventory/scan_context.h"

#include <string>
#include <utility>
#include <vector>

namespace vantora {

struct NamedPath {
    std::string name;
    std::string path;
};

// The five fixed shared locations below `home`.
std::vector<NamedPath> sharedCachePaths(const std::string& home);

// The shared cache items, including the folders Adobe's common preferences name; largest first.
std::vector<CacheItem> scanSharedCaches(ScanContext& context);

} // namespace vantora
