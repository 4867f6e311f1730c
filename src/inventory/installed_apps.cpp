/*
 * Finds which supported apps are present by looking for each row's folderMatch, ignoring case,
 * inside the names of the entries in the given directories. A first pass gathers display names; a
 * second goes through the table to build the result.
 */
#include "installed_apps.h"

#include "platform/directory_walk.h"
#include "platform/lower_cased.h"

#include <set>

namespace vantora {

std::vector<SupportedApp> findInstalledApps(const std::vector<SupportedApp>& apps,
                                            const std::vector<std::string>& applicationDirectories) {
    std::set<std::string> installed;
    for (const std::string& directory : applicationDirectories) {
        // An applications folder that cannot be listed simply has no applications in it.
        const auto entries = listDirectory(directory);
        if (!entries) continue;
        for (const DirectoryEntry& entry : *entries) {
            const std::string name = lowerCased(entry.name);
            for (const SupportedApp& app : apps) {
                if (name.contains(lowerCased(app.folderMatch))) installed.insert(app.displayName);
            }
        }
    }
    // Built from the table and not from the set, so rows keep their table order and a row matched
    // in two directories still appears once.
    std::vector<SupportedApp> result;
    for (const SupportedApp& app : apps) {
        if (installed.contains(app.displayName)) result.push_back(app);
    }
    return result;
}

} // namespace vantora
