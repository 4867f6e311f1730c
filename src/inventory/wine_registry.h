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

    friend bool operator==(const WineRegistryFolders&, const WineRegistryFolders&) = default;
};

// The "AppData" and "Local AppData" values of the Explorer "Shell Folders" key in the text of a
// user.reg. Key and value names match whatever their case; Wine's escapes in names and values
// are decoded (\\, \", \xXXXX as UTF-16, octal and the C letters), anything else is skipped.
WineRegistryFolders parseWineUserRegistry(std::string_view text);

} // namespace vantora
