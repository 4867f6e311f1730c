#pragma once

#include "inventory/cache_records.h"
#include "model/published_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

class CacheManager;

// The shared caches' name in lists and as a clear's title.
inline constexpr std::string_view kSharedCacheTitle = "Shared cache";

// What a person can ask to clear: one listed application, the shared caches, or everything.
struct ClearTarget {
    enum class Kind { application, sharedCaches, everything };

    Kind kind;
    std::string appShortName; // for an application only

    static ClearTarget application(std::string shortName) { return {Kind::application, std::move(shortName)}; }
    static ClearTarget sharedCaches() { return {Kind::sharedCaches, {}}; }
    static ClearTarget everything() { return {Kind::everything, {}}; }
    // The listed application a person typed: its name or its short name, in any case. Nothing
    // when no listed application goes by that name.
    static std::optional<ClearTarget> applicationNamed(const PublishedState& state, std::string_view typed);
};

// Whether `typed` names an application of the table, listed now or not, as `applicationNamed`
// matches names.
bool isSupportedAppName(std::string_view typed);

// A target resolved against the inventory as listed at this moment.
struct ClearJob {
    std::vector<CacheItem> items;
    std::string title; // the clear's title, as the status line first shows it
};

// The job for `target`; nothing when it names an application that is not listed.
std::optional<ClearJob> resolveClearTarget(const PublishedState& state, const ClearTarget& target);

// Sends one purge-history report: bytes removed, action and application name.
using PurgeReportFunction =
    std::function<void(std::uint64_t bytes, std::string_view action, const std::string& appName)>;

// Starts the target's clear through the manager's operation for its kind; once it ends, hands the
// bytes removed to `report` with the purge history's action and application name for that kind.
// Returns whether a clear started (not while one runs, nor for an application that is not listed,
// nor for no items).
bool startClear(CacheManager& manager, const ClearTarget& target, PurgeReportFunction report);

} // namespace vantora
