/*
 * Finds cache items in the Windows profiles of one Wine prefix, both those of a single application
 * and those that applications share. Each scan walks prefix.profiles, passes over profile folders
 * that are empty strings, measures the candidates and hands the items to namingPrefix last. Type
 * caches and shared folders must pass leadsInsidePrefix first; disk-cache folders from preferences
 * are taken wherever they lead.
 */
#include "wine_cache_locations.h"

#include "inventory/ae_preferences.h"
#include "inventory/cache_locations.h"
#include "inventory/measured_cache_folder.h"
#include "platform/directory_listing.h"

#include <array>
#include <iterator>
#include <string_view>

namespace vantora {
namespace {

constexpr std::array<std::string_view, 3> kSharedCacheFolders{"Media Cache Files", "Media Cache", "Peak Files"};
constexpr std::string_view kVersionFolderPrefix = "Version ";
constexpr std::string_view kCachesFolder = "Caches";

// The measuring helpers are not given the prefix, so its path is put on the finished items here.
// Taking the items by value lets callers move them in.
std::vector<CacheItem> namingPrefix(std::vector<CacheItem> items, const WinePrefix& prefix) {
    for (CacheItem& item : items) item.prefix = prefix.path;
    return items;
}

// The measured folder, when it lies inside the prefix.
void appendMeasuredInside(ScanContext& context, std::vector<CacheItem>& items, const WinePrefix& prefix,
                          std::string name, const std::string& path) {
    // Tested before measuring, so that a folder linked to somewhere outside the prefix is never
    // measured.
    if (!leadsInsidePrefix(context, prefix.path, path)) return;
    if (auto item = measuredCacheFolder(context, std::move(name), path)) items.push_back(std::move(*item));
}

std::vector<std::string> subfolders(ScanContext& context, const std::string& folder) {
    std::vector<std::string> found;
    context.willList(folder);
    const auto entries = listDirectory(folder);
    // A folder that cannot be listed counts as one without subfolders, and callers loop over
    // nothing.
    if (!entries) return found;
    for (const DirectoryEntry& entry : *entries)
        if (entry.kind == EntryKind::directory) found.push_back(entry.name);
    return found;
}

// <Local>/Adobe/<application>/Version */<locale>/Caches.
std::vector<std::string> versionedCachesFolders(ScanContext& context, const std::string& local,
                                                const std::string& application) {
    // With application "InDesign", a folder "Version 9.0" and a locale folder "en_US" give
    // local/Adobe/InDesign/Version 9.0/en_US/Caches. The last part is appended without a look at
    // the disk.
    std::vector<std::string> folders;
    const std::string base = local + "/Adobe/" + application;
    for (const std::string& version : subfolders(context, base)) {
        if (!version.starts_with(kVersionFolderPrefix)) continue;
        for (const std::string& locale : subfolders(context, base + "/" + version))
            folders.push_back(base + "/" + version + "/" + locale + "/" + std::string(kCachesFolder));
    }
    return folders;
}

} // namespace

std::vector<CacheItem> scanWineCachesFor(ScanContext& context, const SupportedApp& app, const WinePrefix& prefix) {
    std::vector<CacheItem> items;
    for (const WineProfile& profile : prefix.profiles) {
        if (app.hasDiskCachePreferences && !profile.roaming.empty()) {
            const auto windowsFolder = [&](const std::string& text) { return unixPathInPrefix(prefix.path, text); };
            // No leadsInsidePrefix here: a D: path goes through dosdevices/d:, usually a link out
            // of the prefix, and would be refused.
            for (const std::string& folder : readAEDiskCacheFolders(context, profile.roaming + "/Adobe", windowsFolder))
                if (auto item = measuredCacheFolder(context, "Disk Cache", folder)) items.push_back(std::move(*item));
        }
        // findWineProfiles fills in temp only after checking that it leads inside the prefix, so
        // it is not checked again.
        if (!app.windowsTempFiles.empty() && !profile.temp.empty())
            if (auto item = measuredFilesInFolder(context, "Scratch Files", profile.temp, {app.windowsTempFiles}))
                items.push_back(std::move(*item));
        // This ends the profile's turn, so a step that does not depend on versioned caches belongs
        // above it.
        if (app.windowsVersionedCaches.empty() || profile.local.empty()) continue;
        // The check takes the whole path, since a version, locale or Caches folder may each be a
        // link.
        for (const std::string& caches : versionedCachesFolders(context, profile.local, app.windowsVersionedCaches))
            if (leadsInsidePrefix(context, prefix.path, caches))
                std::ranges::move(scanTypeCaches(context, caches), std::back_inserter(items));
    }
    return namingPrefix(std::move(items), prefix);
}

std::optional<double> readWineAEDiskCacheLimit(ScanContext& context, const WinePrefix& prefix) {
    for (const WineProfile& profile : prefix.profiles) {
        if (profile.roaming.empty()) continue;
        // A profile without a limit passes the question on: with none, 50 and 20 in three profiles
        // the answer is 50.
        if (const auto limit = readAEDiskCacheLimit(context, profile.roaming + "/Adobe")) return limit;
    }
    return std::nullopt;
}

std::vector<CacheItem> scanWineSharedCaches(ScanContext& context, const WinePrefix& prefix) {
    std::vector<CacheItem> items;
    for (const WineProfile& profile : prefix.profiles) {
        if (profile.roaming.empty()) continue;
        for (const std::string_view folder : kSharedCacheFolders)
            appendMeasuredInside(context, items, prefix, std::string(folder),
                                 profile.roaming + "/Adobe/Common/" + std::string(folder));
    }
    return namingPrefix(std::move(items), prefix);
}

// Builds both paths from the text alone; either folder may be absent on disk.
std::vector<std::string> wineApplicationDirectories(const WinePrefix& prefix) {
    // 32-bit applications install below Program Files (x86) in a 64-bit prefix.
    return {prefix.path + "/drive_c/Program Files/Adobe", prefix.path + "/drive_c/Program Files (x86)/Adobe"};
}

} // namespace vantora
