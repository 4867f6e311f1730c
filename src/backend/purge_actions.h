#pragma once

#include <string_view>

namespace vantora {

// The action and application texts of the three kinds of clear, as the purge history stores
// them. Free of any dependency so that every caller can name them.
inline constexpr std::string_view purgeAppAction = "purge_app";       // with the application's name
inline constexpr std::string_view purgeSharedAction = "purge_shared"; // with sharedCacheAppName
inline constexpr std::string_view purgeAllAction = "purge_all";       // with allAppName
inline constexpr std::string_view sharedCacheAppName = "Shared Cache";
inline constexpr std::string_view allAppName = "All";

} // namespace vantora
