/*
 * Finds the shared cache folders of a home folder and measures them. The candidates are a fixed
 * list of places plus the folders named in the common preference files, which are read as property
 * lists. Candidates then go through measuredCacheFolder, which drops the missing and empty ones,
 * and the rest are made unique and sorted by size. A preference file that cannot be read or parsed
 * adds a warning at most, and the scan goes on with the other places.
 */
#include "shared_caches.h"

#include "inventory/measured_cache_folder.h"
#include "inventory/owned_plist.h"
#include "inventory/unique_cache_items.h"
#include "platform/directory_walk.h"
#include "platform/file_contents.h"
#include "platform/lower_cased.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <plist/plist.h>
#include <string_view>

namespace vantora {
namespace {

// Ends in a slash, unlike kPreferencesFolder, because folder names are appended to it directly.
constexpr std::string_view kCommonFolder = "/Library/Application Support/Adobe/Common/";
constexpr std::string_view kPreferencesFolder = "/Library/Preferences";
constexpr std::string_view kCommonPreferencesPrefix = "com.adobe.common";
constexpr std::string_view kPropertyListSuffix = ".plist";

// libplist gives no reason for a failed parse, so every failure gets this one description.
constexpr std::string_view kNotAPropertyList = "The file couldn't be read because it isn't in the correct format.";

constexpr std::string_view kFolderWithNul = "A folder it names contains a NUL character and is ignored.";

constexpr const char* kMediaCacheKey = "Media Cache";

// The keys of the "Media Cache" dictionary that name a folder, and the subfolder of it that is
// the shared location (and gives the location its name).
struct NamedFolderKey {
    const char* key;
    std::string_view subfolder;
};
// With "FolderPath" set to `/Volumes/Work`, the location is `/Volumes/Work/Media Cache Files`, and
// its name is "Media Cache Files".
constexpr std::array<NamedFolderKey, 2> kNamedFolderKeys{{
    {"FolderPath", "Media Cache Files"},
    {"DatabasePath", "Media Cache"},
}};

// Every variant of the common preference file: the name's case is free, the extension's is not.
bool isCommonPreferenceFile(const std::string& name) {
    return lowerCased(name).starts_with(kCommonPreferencesPrefix) && name.ends_with(kPropertyListSuffix);
}

bool isDictionary(plist_t node) {
    return node != nullptr && plist_get_node_type(node) == PLIST_DICT;
}

// The text under `key` when it is an absolute path.
std::optional<std::string> absolutePathText(plist_t dictionary, const char* key) {
    // The node still belongs to the dictionary, so it is not freed here.
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr || length == 0 || text[0] != '/') return std::nullopt;
    // Copied by length, not up to the first NUL: a NUL inside the text must survive for the caller
    // to find it.
    return std::string(text, length);
}

OwnedPlist parsePropertyList(const std::string& contents) {
    plist_t root = nullptr;
    // The parser takes a 32-bit length, which the cast would cut short for a larger file. Such
    // contents are not parsed and come out as null, just like a failed parse.
    if (contents.size() <= std::numeric_limits<std::uint32_t>::max())
        plist_from_memory(contents.data(), static_cast<std::uint32_t>(contents.size()), &root);
    return OwnedPlist(root);
}

} // namespace

std::vector<NamedPath> mediaCacheLocationsNamedIn(ScanContext& context, const std::string& file) {
    context.willFollow(file);
    const auto contents = readFileContents(file, kMaxCommonPreferencesBytes);
    if (!contents) {
        // A file that went away after the folder was listed gives no warning; any other failure to
        // read it does.
        context.addWarningUnlessMissing(file, contents.error());
        return {};
    }
    const OwnedPlist root = parsePropertyList(*contents);
    if (!root) {
        context.addWarning(file, kNotAPropertyList);
        return {};
    }
    // A well-formed property list of another shape, or one without the media cache dictionary,
    // simply names no location and gets no warning.
    if (!isDictionary(root.get())) return {};
    const plist_t mediaCache = plist_dict_get_item(root.get(), kMediaCacheKey);
    if (!isDictionary(mediaCache)) return {};
    std::vector<NamedPath> locations;
    bool namesFolderWithNul = false;
    for (const auto& [key, subfolder] : kNamedFolderKeys) {
        const auto folder = absolutePathText(mediaCache, key);
        // A missing key, a value that is not text and a relative path all end here; the other key
        // is still tried.
        if (!folder) continue;
        // The system would read such a path only up to the NUL, which names some folder above
        // the one written: never a cache folder.
        if (folder->contains('\0')) {
            namesFolderWithNul = true;
            continue;
        }
        locations.push_back({std::string(subfolder), (std::filesystem::path(*folder) / subfolder).string()});
    }
    // Said after the loop, so a file gets one such line even when both of its paths hold a NUL.
    if (namesFolderWithNul) context.addWarning(file, kFolderWithNul);
    return locations;
}

std::vector<NamedPath> sharedCachePaths(const std::string& home) {
    const std::string common = home + std::string(kCommonFolder);
    return {
        {"Media Cache", common + "Media Cache"},
        {"Media Cache Files", common + "Media Cache Files"},
        {"Peak Files", common + "Peak Files"},
        {"After Effects Audio Previews", common + "Adobe After Effects Audio Previews"},
        {"After Effects Beta Audio Previews", common + "Adobe After Effects (Beta) Audio Previews"},
    };
}

std::vector<CacheItem> scanSharedCaches(ScanContext& context) {
    // The fixed places come first, and those named by preference files are appended after them.
    std::vector<NamedPath> pairs = sharedCachePaths(context.home());

    const std::string preferences = context.home() + std::string(kPreferencesFolder);
    context.willList(preferences);
    if (const auto entries = listDirectory(preferences)) {
        for (const DirectoryEntry& entry : *entries) {
            if (isCommonPreferenceFile(entry.name))
                std::ranges::move(mediaCacheLocationsNamedIn(context, preferences + "/" + entry.name),
                                  std::back_inserter(pairs));
        }
    } else {
        context.addWarningUnlessMissing(preferences, entries.error());
    }

    std::vector<CacheItem> measured;
    // Uses `pairs` up: names and paths are moved out, so the list must not be read after this
    // loop.
    for (NamedPath& pair : pairs) {
        if (auto item = measuredCacheFolder(context, std::move(pair.name), std::move(pair.path)))
            measured.push_back(std::move(*item));
    }
    // A preference file may name a folder that the fixed list or another file has already given,
    // so the measured items are made unique before they are sorted.
    std::vector<CacheItem> items = uniqueCacheItems(measured, context.pathResolver());
    // Largest first; the stable sort leaves items of equal size in the order they had.
    std::ranges::stable_sort(items, std::ranges::greater{}, &CacheItem::size);
    return items;
}

} // namespace vantora
