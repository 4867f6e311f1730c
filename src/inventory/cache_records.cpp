/*
 * Adds up item sizes without wrapping round, and words an item's location for display.
 */
#include "cache_records.h"

#include "platform/saturating_add.h"

namespace vantora {

std::uint64_t cacheItemsTotal(const std::vector<CacheItem>& items) {
    std::uint64_t total = 0;
    for (const auto& item : items) total = saturatingAdd(total, item.size);
    return total;
}

std::string locationText(const CacheItem& item) {
    if (item.files.isWholeFolder()) return item.path;
    std::string text = item.path + " (";
    // The first pattern is told by its address, not its text, so a repeated pattern still gets its
    // comma.
    for (const std::string& pattern : item.files.patterns)
        text += (&pattern == &item.files.patterns.front() ? "" : ", ") + pattern;
    return text + ")";
}

} // namespace vantora
