#include "model/clear_target.h"

#include "backend/purge_actions.h"
#include "model/cache_manager.h"
#include "platform/lower_cased.h"

#include <algorithm>

namespace vantora {
namespace {

bool isNamed(std::string_view typed, const std::string& name, const std::string& shortName) {
    const std::string wanted = lowerCased(typed);
    return lowerCased(name) == wanted || lowerCased(shortName) == wanted;
}

} // namespace

std::optional<ClearTarget> ClearTarget::applicationNamed(const PublishedState& state, std::string_view typed) {
    for (const auto& app : state.apps)
        if (isNamed(typed, app.appName, app.shortName)) return application(app.shortName);
    return std::nullopt;
}

bool isSupportedAppName(std::string_view typed) {
    return std::ranges::any_of(supportedApps(),
                               [&](const AppDef& def) { return isNamed(typed, def.displayName, def.shortName); });
}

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
