#pragma once

#include "inventory/cache_records.h"
#include "inventory/scan_context.h"

#include <optional>
#include <string>

namespace vantora {

// The cache item for the folder at `path` with its size (a lower bound where the scan only finds
// folders) and identity; nothing when it holds nothing, or when no folder is there. A location is found by its name,
// and a file or a link with a cache's name (a crash log, say) is not a cache: listed, it could only ever fail to clear.
std::optional<CacheItem> measuredCacheFolder(ScanContext& context, std::string name, std::string path);

// The cache item for the files that `files` selects directly in the folder at `path` (a folder
// that holds much else), with their size and the folder's identity; nothing when there are none.
// The walk reads no folder but that one, so its cost is that folder's listing.
std::optional<CacheItem> measuredFilesInFolder(ScanContext& context, std::string name, std::string path,
                                               FileNameFilter files);

} // namespace vantora
