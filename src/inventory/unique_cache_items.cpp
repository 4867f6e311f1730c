#include "unique_cache_items.h"

#include "platform/path_text.h"

#include <algorithm>
#include <numeric>

namespace vantora {
namespace {

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isSameOrInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

} // namespace

std::vector<CacheItem> uniqueCacheItems(const std::vector<CacheItem>& items) {
    std::vector<std::string> resolved;
    resolved.reserve(items.size());
    for (const CacheItem& item : items) resolved.push_back(resolvedPath(item.path));

    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return characterCount(resolved[i]); });

    std::vector<std::size_t> kept;
    std::vector<CacheItem> result;
    for (std::size_t i : order) {
        const bool covered =
            std::ranges::any_of(kept, [&](std::size_t k) { return isSameOrInside(resolved[i], resolved[k]); });
        if (covered) continue;
        kept.push_back(i);
        result.push_back(items[i]);
    }
    return result;
}

} // namespace vantora
