#pragma once

#include "support/temp_home.h"

#include <string>

namespace vantora::testing {

// A Wine prefix at `relative` below the home as Wine makes one: drive_c with the user's profile
// folders and a user.reg whose Explorer "Shell Folders" name them. Returns its absolute path.
std::string makeWinePrefix(const TempHome& home, const std::string& relative, const std::string& user = "alice");

// A user.reg as Wine writes it, naming these Windows paths as the roaming and local profile
// folders and this TEMP (written with Wine's escapes).
std::string wineUserRegistry(const std::string& appData, const std::string& localAppData,
                             const std::string& temp = R"(%USERPROFILE%\AppData\Local\Temp)");

} // namespace vantora::testing
