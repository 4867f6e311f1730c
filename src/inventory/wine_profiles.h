#pragma once

#include "inventory/scan_context.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// The folders of one Windows user profile inside a Wine prefix, as paths on this system; any
// may be empty when the profile has none.
struct WineProfile {
    std::string roaming;   // %APPDATA%
    std::string local;     // %LOCALAPPDATA%
    std::string temp = {}; // %TEMP%

    friend bool operator==(const WineProfile&, const WineProfile&) = default;
};

// The path on this system that a Windows drive path names in `prefix`: C: is the prefix's
// drive_c, any other letter goes through its dosdevices/<letter>: link. Separators may be
// backslashes or slashes, repeated or not. Absent for a path without a drive letter (a relative
// or network path).
std::optional<std::string> unixPathInPrefix(const std::string& prefix, std::string_view windowsPath);

// Whether `path` leads to the prefix or inside it, every link on the way resolved.
bool leadsInsidePrefix(ScanContext& context, const std::string& prefix, const std::string& path);

// The profiles of the prefix at `prefix`: the folders its user.reg names where they lie inside
// the prefix, else every drive_c/users/<name>/ but Public, in both the AppData/Roaming and
// AppData/Local and the older Application Data and Local Settings/Application Data forms, where
// they are. The TEMP folder is the one user.reg names, else <Local>/Temp. A folder leading outside
// the prefix is never a profile folder.
std::vector<WineProfile> findWineProfiles(ScanContext& context, const std::string& prefix);

} // namespace vantora
