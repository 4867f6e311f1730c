#pragma once

#include "inventory/cache_records.h"
#include "inventory/scan_context.h"
#include "inventory/supported_apps.h"
#include "inventory/wine_prefixes.h"

#include <optional>
#include <string>
#include <vector>

namespace vantora {

// The cache items of one application in the Windows profiles of one Wine prefix, each naming the
// prefix: the After Effects disk cache that its preferences name (the one place followed outside
// the prefix, as the user chose it), the type caches in InDesign's caches folders below <Local>
// (which hold its recovery data too), and Photoshop's scratch files in the profile's TEMP folder
// (those files only). Nothing else is taken from a folder that leads outside the prefix.
std::vector<CacheItem> scanWineCachesFor(ScanContext& context, const SupportedApp& app, const WinePrefix& prefix);

// The disk-cache size limit that After Effects' preferences in the prefix's first profile with
// one set, in gigabytes.
std::optional<double> readWineAEDiskCacheLimit(ScanContext& context, const WinePrefix& prefix);

// The shared caches in the prefix's profiles: <Roaming>/Adobe/Common/Media Cache Files, Media
// Cache and Peak Files.
std::vector<CacheItem> scanWineSharedCaches(ScanContext& context, const WinePrefix& prefix);

// The folders that hold the prefix's installed Adobe applications ("Adobe Photoshop 2025"), in
// Program Files and Program Files (x86).
std::vector<std::string> wineApplicationDirectories(const WinePrefix& prefix);

} // namespace vantora
