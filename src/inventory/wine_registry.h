#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// The largest user.reg read: a prefix with many programs keeps a few megabytes of settings there;
// a larger file is not parsed, and the profile folders are then looked for by their usual names.
inline constexpr std::size_t kMaxWineUserRegistryBytes = 16 * 1024 * 1024;

// The profile folders that a Wine prefix's user.reg names, as Windows paths ("C:\users\…").
struct WineRegistryFolders {
    std::optional<std::string> appData;      // the roaming profile folder
    std::optional<std::string> localAppData; // the local profile folder
    std::optional<std::string> temp = {};    // the TEMP folder, its variables expanded

    friend bool operator==(const WineRegistryFolders&, const WineRegistryFolders&) = default;
};

// The "AppData" and "Local AppData" values of the Explorer "Shell Folders" key in the text of a
// user.reg, and the "TEMP" value of its "Environment" key. Key and value names match whatever
// their case; Wine's escapes in names and values are decoded (\\, \", \xXXXX as UTF-16, octal
// and the C letters), anything else is skipped. TEMP's %variables% are those of the Environment
// key, APPDATA and LOCALAPPDATA as above, and USERPROFILE as the folder that holds the local
// profile folder (…\AppData\Local or …\Local Settings\Application Data); a TEMP naming any other
// variable, or longer than Windows allows once expanded, is absent.
WineRegistryFolders parseWineUserRegistry(std::string_view text);

} // namespace vantora
