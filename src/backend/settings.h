#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vantora {

// The values the program reads from its settings file and never writes. Each is absent when
// the file or the key is missing or empty; when the file cannot be read, is larger than a
// megabyte or is malformed in any way, all are absent.
struct Settings {
    // The backend origin, already checked (see backendOrigin): a refused address is absent.
    std::optional<std::string> backendBaseURL;
    // The account user identifier under which clears are reported. Never written to any log.
    std::optional<std::string> userId;
    // The address of the update feed, as written.
    std::optional<std::string> updateFeedURL;
};

// "$XDG_CONFIG_HOME/vantora/settings.json", or "<home>/.config/vantora/settings.json" when the
// variable is unset, empty or not an absolute path.
std::string settingsFilePath(const char* xdgConfigHome, const std::string& homeFolder);
// The same for this process's environment and home folder.
std::string settingsFilePath();

// Reads the settings file: a JSON object whose members "backendBaseURL", "userId" and
// "updateFeedURL" are strings; other members are ignored. A missing file is silently empty.
// An unreadable, oversized or malformed file, and a refused backend address, each cost one
// line on `problems` ("path: reason"); none of them repeats a value from the file. Never throws
// on what the file holds.
Settings readSettings(const std::string& path, std::ostream& problems);

} // namespace vantora
