#include "cache_records.h"

#include "platform/path_text.h"
#include "platform/saturating_add.h"

namespace vantora {

const std::vector<AppDef>& supportedApps() {
    static const std::vector<AppDef> apps{
        {.displayName = "After Effects",
         .shortName = "Ae",
         .icon = "wand.and.stars",
         .folderMatch = "After Effects",
         .processMatch = "After Effects",
         .cacheMatch = "after effects",
         .hasDiskCachePreferences = true},
        {"Premiere Pro", "Pr", "film", "Premiere Pro", "Premiere Pro", "premiere"},
        {"Photoshop", "Ps", "paintbrush", "Photoshop", "Photoshop", "photoshop"},
        {.displayName = "Media Encoder",
         .shortName = "Me",
         .icon = "square.and.arrow.up",
         .folderMatch = "Media Encoder",
         .processMatch = "Media Encoder",
         .cacheMatch = "media encoder",
         .extraCachePrefixes = {"com.adobe.ame.", "com.adobe.amebeta."}},
        {"Audition", "Au", "waveform", "Audition", "Audition", "audition"},
        {.displayName = "InDesign",
         .shortName = "Id",
         .icon = "doc.richtext",
         .folderMatch = "InDesign",
         .processMatch = "InDesign",
         .cacheMatch = "indesign",
         .extraCacheFolders = {"Adobe InDesign"},
         .listsOnlyTypeCaches = true,
         .windowsVersionedCaches = "InDesign"},
    };
    return apps;
}

std::uint64_t cacheItemsTotal(const std::vector<CacheItem>& items) {
    std::uint64_t total = 0;
    for (const auto& item : items) total = saturatingAdd(total, item.size);
    return total;
}

std::string CacheItem::id() const {
    return standardizedPath(path);
}

} // namespace vantora
