#pragma once

#include "inventory/cache_records.h"
#include "platform/path_text.h"

#include <string>
#include <vector>

namespace vantora {

// The items without duplicates and without items nested inside other items, compared by
// resolved path; shortest resolved path first.
std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items);
// The same, resolving through `resolver`, which remembers what it resolved.
std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items, PathResolver& resolver);

// The same rule on paths already resolved: the indices of the paths that stay, in the order
// uniqueCacheItems lists their items. For callers that need the resolved paths themselves.
std::vector<std::size_t> uniqueResolvedPaths(const std::vector<std::string>& resolvedPaths);

} // namespace vantora
