#pragma once

#include "inventory/cache_records.h"
#include "inventory/scan_context.h"
#include "inventory/supported_apps.h"

#include <string>
#include <vector>

namespace vantora {

// The cache items of one application of the table, largest first.
std::vector<CacheItem> scanCachesFor(ScanContext& context, const SupportedApp& app);

// The type-cache folders below one candidate folder, in the order found.
std::vector<CacheItem> scanTypeCaches(ScanContext& context, const std::string& folder);

} // namespace vantora
