#pragma once

#include "inventory/cache_records.h"

#include <vector>

namespace vantora {

// The items without duplicates and without items nested inside other items, compared by
// resolved path; shortest resolved path first.
std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items);

} // namespace vantora
