#pragma once

#include "inventory/scan_context.h"

#include <optional>
#include <string>

namespace vantora {

// The cache item for the folder at `path` with its size (a lower bound where the scan only finds
// folders) and identity; nothing when it holds nothing, or when no folder is there. A location is found by its name,
// and a file or a link with a cache's name (a crash log, say) is not a cache: listed, it could only ever fail to clear.
std::optional<CacheItem> measuredCacheFolder(ScanContext& context, std::string name, std::string path);

} // namespace vantora
