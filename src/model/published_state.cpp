/*
 * Answers questions about the published lists and carries a clear's sizes back into them. The
 * constructor matches items to listed places by path once, and setSize then goes straight to those
 * places. Since the lists may change in between, setSize checks each place again before it writes.
 */
#include "model/published_state.h"

#include <unordered_map>

namespace vantora {

bool sizeAwaitsClear(const PublishedState& state, std::uint64_t bytes) {
    if (!state.isClearing) return false;
    const CleanupPhase phase = state.cleanupProgress.phase;
    // In the phases between, only 0 still waits: while files are being removed, a size of 500
    // gives false and a size of 0 gives true.
    return phase == CleanupPhase::measuring || phase == CleanupPhase::verifying || bytes == 0;
}

std::vector<CacheItem> allCacheItems(const std::vector<AdobeApp>& apps, const std::vector<CacheItem>& sharedCaches) {
    std::vector<CacheItem> all;
    for (const auto& app : apps) all.insert(all.end(), app.cacheItems.begin(), app.cacheItems.end());
    all.insert(all.end(), sharedCaches.begin(), sharedCaches.end());
    return all;
}

ListedItemPlaces::ListedItemPlaces(const PublishedState& state, const std::vector<CacheItem>& items)
    : places_(items.size()) {
    // A multimap, since a path may stand twice among the items; each of them then gets all the
    // places of that path.
    std::unordered_multimap<std::string, std::size_t> byPath;
    paths_.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        paths_.push_back(items[index].path);
        byPath.emplace(items[index].path, index);
    }
    const auto note = [&](std::size_t app, const std::vector<CacheItem>& listed) {
        for (std::size_t index = 0; index < listed.size(); ++index) {
            const auto [first, last] = byPath.equal_range(listed[index].path);
            for (auto match = first; match != last; ++match) places_[match->second].push_back({app, index});
        }
    };
    for (std::size_t app = 0; app < state.apps.size(); ++app) note(app, state.apps[app].cacheItems);
    note(kSharedCaches, state.sharedCaches);
}

void ListedItemPlaces::setSize(PublishedState& state, std::size_t item, std::uint64_t bytes) const {
    if (item >= places_.size()) return;
    for (const Place& place : places_[item]) {
        if (place.app != kSharedCaches && place.app >= state.apps.size()) continue;
        std::vector<CacheItem>& listed =
            place.app == kSharedCaches ? state.sharedCaches : state.apps[place.app].cacheItems;
        // A place is only a pair of indexes, so in changed lists it may hold another folder, which
        // must not take this size.
        if (place.item < listed.size() && listed[place.item].path == paths_[item]) listed[place.item].size = bytes;
    }
}

} // namespace vantora
