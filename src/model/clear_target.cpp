#include "model/clear_target.h"

#include "backend/purge_actions.h"
#include "inventory/supported_apps.h"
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
    return std::ranges::any_of(supportedApps(), [&](const SupportedApp& supported) {
        return isNamed(typed, supported.displayName, supported.shortName);
    });
}

std::optional<ClearJob> resolveClearTarget(const PublishedState& state, const ClearTarget& target) {
    switch (target.kind) {
    case ClearTarget::Kind::application: {
        const auto app = std::ranges::find(state.apps, target.appShortName, &AdobeApp::shortName);
        if (app == state.apps.end()) return std::nullopt;
        return ClearJob{app->cacheItems, app->appName};
    }
    case ClearTarget::Kind::sharedCaches: return ClearJob{state.sharedCaches, std::string(kSharedCacheTitle)};
    case ClearTarget::Kind::everything: return ClearJob{allCacheItems(state.apps, state.sharedCaches), "All caches"};
    }
    return std::nullopt;
}

bool startClear(CacheManager& manager, const ClearTarget& target, PurgeReportFunction report) {
    const PublishedState& state = manager.state();
    if (state.isClearing) return false;
    const auto reportedAs = [&report](std::string_view action, std::string_view appName) {
        return [report, action, appName = std::string(appName)](std::uint64_t bytes) {
            if (report) report(bytes, action, appName);
        };
    };
    switch (target.kind) {
    case ClearTarget::Kind::application: {
        const auto app = std::ranges::find(state.apps, target.appShortName, &AdobeApp::shortName);
        if (app == state.apps.end()) return false;
        manager.purgeAppCaches(*app, [report](const std::string& appName, std::uint64_t bytes) {
            if (report) report(bytes, purgeAppAction, appName);
        });
        break;
    }
    case ClearTarget::Kind::sharedCaches:
        manager.purge(state.sharedCaches, std::string(kSharedCacheTitle),
                      reportedAs(purgeSharedAction, sharedCacheAppName));
        break;
    case ClearTarget::Kind::everything: manager.purgeAll(reportedAs(purgeAllAction, allAppName)); break;
    }
    return state.isClearing;
}

} // namespace vantora
