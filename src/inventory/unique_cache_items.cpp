#include "unique_cache_items.h"

#include "platform/path_text.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>

namespace vantora {
namespace {

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t characterCount(const std::string& text) {
    // The top two bits of a continuation byte are 10, hence 0x80 after the mask. "é" is C3 A9: C3
    // gives 0xC0 and counts, A9 gives 0x80 and does not, so the result is 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::vector<std::size_t> uniqueResolvedItems(const std::vector<CacheItem>& items,
                                             const std::vector<std::string>& resolvedPaths) {
    // Shortest first; at the same path the whole folder comes first, so that it takes in the files
    // of its own. The keys are counted once, not at each of the sort's comparisons.
    std::vector<std::pair<std::size_t, bool>> keys;
    keys.reserve(resolvedPaths.size());
    for (std::size_t i = 0; i < resolvedPaths.size(); ++i)
        keys.emplace_back(characterCount(resolvedPaths[i]), !items[i].files.isWholeFolder());
    std::vector<std::size_t> order(resolvedPaths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return keys[i]; });

    std::unordered_set<std::string_view> keptFolders;
    std::vector<std::size_t> keptFileSets;
    std::vector<std::size_t> result;
    for (std::size_t i : order) {
        if (isSameOrInsideAny(resolvedPaths[i], [&](std::string_view folder) { return keptFolders.contains(folder); }))
            continue;
        if (items[i].files.isWholeFolder()) {
            keptFolders.insert(resolvedPaths[i]);
        } else {
            const auto isSameSet = [&](std::size_t kept) {
                return resolvedPaths[kept] == resolvedPaths[i] && items[kept].files == items[i].files;
            };
            if (std::ranges::any_of(keptFileSets, isSameSet)) continue;
            keptFileSets.push_back(i);
        }
        result.push_back(i);
    }
    return result;
}

std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items) {
    PathResolver resolver;
    return uniqueCacheItems(items, resolver);
}

std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items, PathResolver& resolver) {
    std::vector<std::string> resolved;
    resolved.reserve(items.size());
    for (const CacheItem& item : items) resolved.push_back(resolver.resolved(item.path));

    std::vector<CacheItem> result;
    for (std::size_t i : uniqueResolvedItems(items, resolved)) result.push_back(items[i]);
    return result;
}

} // namespace vantora
