/*
 * Builds the constant table that tells the scan how to recognise each supported application, its
 * processes and its caches. A row sets just the fields that differ from the defaults in
 * SupportedApp, so a field left out switches its feature off: scanWineCachesFor, for one, skips
 * the scratch files of a row without windowsTempFiles.
 */
#include "supported_apps.h"

namespace vantora {

const std::vector<SupportedApp>& supportedApps() {
    // Built once, on the first call, even when threads race for it; later calls return the same
    // vector. Designated initialisers must keep the order in which SupportedApp declares its
    // fields.
    static const std::vector<SupportedApp> apps{
        {.displayName = "After Effects",
         .shortName = "Ae",
         .icon = "wand.and.stars",
         .folderMatch = "After Effects",
         .processMatch = "After Effects",
         .cacheMatch = "after effects",
         .hasDiskCachePreferences = true},
        {.displayName = "Premiere Pro",
         .shortName = "Pr",
         .icon = "film",
         .folderMatch = "Premiere Pro",
         .processMatch = "Premiere Pro",
         .cacheMatch = "premiere"},
        {.displayName = "Photoshop",
         .shortName = "Ps",
         .icon = "paintbrush",
         .folderMatch = "Photoshop",
         .processMatch = "Photoshop",
         .cacheMatch = "photoshop",
         .windowsTempFiles = {"Photoshop Temp*", "~PST*.tmp"}},
        {.displayName = "Media Encoder",
         .shortName = "Me",
         .icon = "square.and.arrow.up",
         .folderMatch = "Media Encoder",
         .processMatch = "Media Encoder",
         .cacheMatch = "media encoder",
         .extraCachePrefixes = {"com.adobe.ame.", "com.adobe.amebeta."}},
        {.displayName = "Audition",
         .shortName = "Au",
         .icon = "waveform",
         .folderMatch = "Audition",
         .processMatch = "Audition",
         .cacheMatch = "audition"},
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

} // namespace vantora
