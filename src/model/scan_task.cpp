#include "model/scan_task.h"

#include "inventory/adobe_processes.h"
#include "inventory/ae_preferences.h"
#include "inventory/cache_locations.h"
#include "inventory/installed_apps.h"
#include "inventory/shared_caches.h"
#include "inventory/system_memory.h"
#include "inventory/unique_cache_items.h"
#include "inventory/wine_cache_locations.h"
#include "model/published_state.h"
#include "platform/path_text.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <iterator>

namespace vantora {
namespace {

// Lists every folder once: an item nested in another listed folder goes, whichever list holds
// the outer one, and a folder reached twice stays only at its first place (applications in
// table order, then the shared caches).
void keepEachFolderOnce(std::vector<AdobeApp>& apps, std::vector<CacheItem>& shared, PathResolver& resolver) {
    const std::vector<CacheItem> all = allCacheItems(apps, shared);
    std::vector<std::string> resolved;
    // Two different paths can lead to one folder through links, so the choice is made on the
    // resolved paths, kept in step with the items by index.
    for (const auto& item : all) resolved.push_back(resolver.resolved(item.path));
    std::vector<bool> keep(all.size(), false);
    for (std::size_t index : uniqueResolvedItems(all, resolved)) keep[index] = true;

    // One counter runs on through all the calls of the filter, so the lists must be filtered in
    // just that order: after two applications with 2 and 3 items, the first shared cache is judged
    // by keep[5].
    std::size_t next = 0; // the items come in the order of allCacheItems
    const auto filter = [&](std::vector<CacheItem>& items) {
        std::vector<CacheItem> kept;
        for (CacheItem& item : items)
            if (keep[next++]) kept.push_back(std::move(item));
        items = std::move(kept);
    };
    for (auto& app : apps) filter(app.cacheItems);
    filter(shared);
}

void sortLargestFirst(std::vector<CacheItem>& items) {
    // Stable, so that folders of equal size keep the order they were found in and do not swap
    // places from one refresh to the next.
    std::ranges::stable_sort(items, std::ranges::greater{}, &CacheItem::size);
}

// The limit that the home's own preferences set, else the first prefix's that sets one: the row
// shows one figure.
std::optional<double> diskCacheLimit(ScanContext& context, const std::vector<WinePrefix>& prefixes) {
    if (auto limit = readAEDiskCacheLimit(context)) return limit;
    for (const WinePrefix& prefix : prefixes)
        if (auto limit = readWineAEDiskCacheLimit(context, prefix)) return limit;
    return std::nullopt;
}

} // namespace

AppActivity activityOf(const SupportedApp& supported, const std::vector<ProcInfo>& processes) {
    AppActivity activity;
    for (const ProcInfo& process : processes) {
        if (process.name.find(supported.processMatch) == std::string::npos) continue;
        activity.isRunning = true;
        activity.liveRAMBytes = saturatingAdd(activity.liveRAMBytes, process.rssKB * 1024);
    }
    return activity;
}

ScanResult runScan(const ScanSources& sources, IncrementalSizer* sizes, DiscoveryWatch* discovery, ScanSizing sizing,
                   KnownWinePrefixes& prefixes, std::shared_ptr<CacheScanCancellation> cancellation,
                   ScanContext::ProgressSink progress) {
    ScanContext context(sources.home, cancellation, std::move(progress));
    // A scan that only finds folders leaves the sizer and the discovery watch alone.
    const bool findsOnly = sizing == ScanSizing::presence;
    IncrementalSizer* sizer = findsOnly ? nullptr : sizes;
    DiscoveryWatch* watch = findsOnly ? nullptr : discovery;
    if (findsOnly) context.findFoldersOnly();
    if (sizer) sizer->beginScan(sizing == ScanSizing::everything);
    if (watch) watch->beginScan(sources.home);
    context.useIncrementalSizer(sizer);
    context.useDiscoveryWatch(watch);

    if (!prefixes || sizing != ScanSizing::changes) prefixes = findWinePrefixes(context, sources.winePrefixPlaces);
    std::vector<std::string> applicationDirectories = sources.applicationDirectories;
    for (const WinePrefix& prefix : *prefixes)
        std::ranges::move(wineApplicationDirectories(prefix), std::back_inserter(applicationDirectories));

    for (const std::string& directory : applicationDirectories) context.willList(directory);
    const auto installed = findInstalledApps(sources.supportedApps, applicationDirectories);
    const auto processes = getAdobeProcesses(sources.procRoot);

    ScanResult result;
    for (const SupportedApp& supported : sources.supportedApps) {
        if (cancellation->isCancelled()) break;
        const AppActivity activity = activityOf(supported, processes);
        AdobeApp app{supported.displayName, supported.shortName,   supported.icon,
                     activity.isRunning,    activity.liveRAMBytes, {},
                     std::nullopt};
        app.cacheItems = scanCachesFor(context, supported);
        for (const WinePrefix& prefix : *prefixes)
            std::ranges::move(scanWineCachesFor(context, supported, prefix), std::back_inserter(app.cacheItems));
        sortLargestFirst(app.cacheItems);
        const bool isInstalled = std::any_of(installed.begin(), installed.end(), [&](const SupportedApp& row) {
            return row.shortName == supported.shortName;
        });
        if (!isInstalled && !app.isRunning && app.cacheItems.empty()) continue;
        if (supported.hasDiskCachePreferences) app.diskCacheLimitGB = diskCacheLimit(context, *prefixes);
        result.apps.push_back(std::move(app));
    }
    if (!cancellation->isCancelled()) {
        result.sharedCaches = scanSharedCaches(context);
        for (const WinePrefix& prefix : *prefixes)
            std::ranges::move(scanWineSharedCaches(context, prefix), std::back_inserter(result.sharedCaches));
        sortLargestFirst(result.sharedCaches);
    }

    // Folders no longer found are let go only after a whole scan.
    if (sizer && !cancellation->isCancelled()) sizer->endScan();
    keepEachFolderOnce(result.apps, result.sharedCaches, context.pathResolver());
    result.memory = getSystemMemory(sources.procRoot);
    result.warnings = context.warnings();
    return result;
}

} // namespace vantora
