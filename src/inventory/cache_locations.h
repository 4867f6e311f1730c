#pragma once

#include "inventory/scan_context.h"

#include <string>
#include <vector>

namespace vantora {

// The cache items of the application whose cache match is given, largest first.
std::vector<CacheItem> scanCachesFor(ScanContext& context, const std::string& cacheMatch);

// The type-cache folders below one InDesign candidate folder, in the order found.
std::vector<CacheItem> scanInDesignCaches(ScanContext& context, const std::string& folder);

} // namespace vantora
