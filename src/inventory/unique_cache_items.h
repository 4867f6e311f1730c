#pragma once

#include "inventory/cache_records.h"
#include "platform/path_text.h"

#include <string>
#include <vector>

namespace vantora {

// The items without duplicates and without items nested inside other items, compared by
// resolved path; shortest resolved path first. An item of some files in a folder holds none of
// the folders in it: it goes only where a whole folder item at or above its folder covers its
// files, or where the same files are listed already.
std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items);
// The same, resolving through `resolver`, which remembers what it resolved.
std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items, PathResolver& resolver);

// The same rule on paths already resolved, one per item: the indices of the items that stay, in
// the order uniqueCacheItems lists them. For callers that need the resolved paths themselves.
std::vector<std::size_t> uniqueResolvedItems(const std::vector<CacheItem>& items,
                                             const std::vector<std::string>& resolvedPaths);

} // namespace vantora
