#include "model/published_state.h"

namespace vantora {

std::vector<CacheItem> allCacheItems(const std::vector<AdobeApp>& apps, const std::vector<CacheItem>& sharedCaches) {
    std::vector<CacheItem> all;
    for (const auto& app : apps) all.insert(all.end(), app.cacheItems.begin(), app.cacheItems.end());
    all.insert(all.end(), sharedCaches.begin(), sharedCaches.end());
    return all;
}

} // namespace vantora
