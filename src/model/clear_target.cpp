#include "model/clear_target.h"

#include "backend/purge_actions.h"
#include "model/cache_manager.h"

#include <algorithm>

namespace vantora {

std::optional<ClearJob> resolveClearTarget(const PublishedState& state, const ClearTarget& target) {
    switch (target.kind) {
    case ClearTarget::Kind::application: {
        const auto app = std::ranges::find(state.apps, target.appShortName, &AdobeApp::shortName);
        if (app == state.apps.end()) return std::nullopt;
        return ClearJob{app->cacheItems, app->appName, purgeAppAction, app->appName};
    }
    case ClearTarget::Kind::sharedCaches:
        return ClearJob{state.sharedCaches, std::string(kSharedCacheTitle), purgeSharedAction,
                        std::string(sharedCacheAppName)};
    case ClearTarget::Kind::everything:
        return ClearJob{allCacheItems(state.apps, state.sharedCaches), "All caches", purgeAllAction,
                        std::string(allAppName)};
    }
    return std::nullopt;
}

bool startClear(CacheManager& manager, const ClearJob& job, PurgeReportFunction report) {
    if (manager.state().isClearing) return false;
    manager.purge(job.items, job.title,
                  [report = std::move(report), action = job.action, name = job.reportedName](std::uint64_t bytes) {
                      if (report) report(bytes, action, name);
                  });
    return manager.state().isClearing;
}

} // namespace vantora
