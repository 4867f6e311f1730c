/*
 * Works out the profile folders of a Wine prefix as Unix paths, keeping those that lead to a
 * folder inside it. findWineProfiles prefers the folders that user.reg names, translated by
 * unixPathInPrefix, and otherwise searches drive_c/users. Both ways end in folderInsidePrefix,
 * which answers a refusal with an empty string, so an empty roaming, local or temp means that
 * there is no usable folder. Links are resolved through the context's resolver, but the profiles
 * keep the paths as they were before resolving.
 */
#include "wine_profiles.h"

#include "inventory/wine_registry.h"
#include "platform/directory_listing.h"
#include "platform/file_contents.h"
#include "platform/lower_cased.h"

#include <array>

namespace vantora {
namespace {

// A prefix with more user folders than this was not made by Wine; the rest are not looked at.
constexpr std::size_t kMaxUserFolders = 16;

// The profile folder forms, newest first, relative to a user folder.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kProfileForms{{
    {"AppData/Roaming", "AppData/Local"},
    {"Application Data", "Local Settings/Application Data"},
}};

// Unlike std::isalpha, this does not depend on the locale and is defined for negative char values.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The '/' after the folder keeps /w/prefix2 from counting as inside /w/prefix. `folder` must have
// no trailing slash unless it is "/" itself.
bool isSameOrInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.starts_with(folder) && (folder == "/" || path[folder.size()] == '/'));
}

// `path` when it leads to a folder inside the prefix (links on the way resolved); empty otherwise.
std::string folderInsidePrefix(ScanContext& context, const std::string& prefix, const std::string& path) {
    if (!leadsInsidePrefix(context, prefix, path)) return {};
    // The path is resolved first, so statNoFollow sees the target of a link, and a linked folder
    // counts as a directory.
    const auto status = statNoFollow(context.pathResolver().resolved(path));
    return status && status->kind == EntryKind::directory ? path : std::string();
}

std::string mappedFolderInsidePrefix(ScanContext& context, const std::string& prefix,
                                     const std::optional<std::string>& windowsPath) {
    // An absent value, a path without a drive letter and a refused folder all come out as the same
    // empty string.
    if (!windowsPath) return {};
    const auto path = unixPathInPrefix(prefix, *windowsPath);
    return path ? folderInsidePrefix(context, prefix, *path) : std::string();
}

// The profile with its TEMP folder: the one user.reg names where it lies inside the prefix, else
// the one Wine makes below the local profile folder.
WineProfile withTempFolder(ScanContext& context, const std::string& prefix, WineProfile profile,
                           const std::optional<std::string>& namedTemp = std::nullopt) {
    // A named folder that is refused also leaves temp empty, which lets the default below be
    // tried.
    profile.temp = mappedFolderInsidePrefix(context, prefix, namedTemp);
    if (profile.temp.empty() && !profile.local.empty())
        profile.temp = folderInsidePrefix(context, prefix, profile.local + "/Temp");
    return profile;
}

std::vector<WineProfile> profilesOfUserFolders(ScanContext& context, const std::string& prefix) {
    std::vector<WineProfile> profiles;
    const std::string users = prefix + "/drive_c/users";
    const auto entries = listDirectory(users);
    if (!entries) return profiles;
    std::size_t looked = 0;
    for (const DirectoryEntry& entry : *entries) {
        // Skipped before counting, so the public folder does not use up one of the 16 places; the
        // 17th other folder ends the loop.
        if (entry.kind != EntryKind::directory || lowerCased(entry.name) == "public") continue;
        if (++looked > kMaxUserFolders) break;
        const std::string user = users + "/" + entry.name;
        for (const auto& [roaming, local] : kProfileForms) {
            // Both forms are tried, so a user folder with usable folders of each adds two
            // profiles, the AppData one first.
            WineProfile profile{folderInsidePrefix(context, prefix, user + "/" + std::string(roaming)),
                                folderInsidePrefix(context, prefix, user + "/" + std::string(local))};
            // One usable folder is enough here, so readers of a profile must test each field for
            // being empty.
            if (!profile.roaming.empty() || !profile.local.empty())
                profiles.push_back(withTempFolder(context, prefix, std::move(profile)));
        }
    }
    return profiles;
}

} // namespace

bool leadsInsidePrefix(ScanContext& context, const std::string& prefix, const std::string& path) {
    context.willFollow(prefix);
    context.willFollow(path);
    // The prefix may itself be reached through a link. If ~/.wine leads to /data/wine, its drive_c
    // resolves to /data/wine/drive_c, which lies inside only the resolved prefix.
    const std::string resolvedPrefix = context.pathResolver().resolved(prefix);
    return isSameOrInside(context.pathResolver().resolved(path), resolvedPrefix);
}

std::optional<std::string> unixPathInPrefix(const std::string& prefix, std::string_view windowsPath) {
    // Network paths and relative paths have no drive letter and are refused.
    if (windowsPath.size() < 2 || !isAsciiLetter(windowsPath[0]) || windowsPath[1] != ':') return std::nullopt;
    const char letter = lowerCased(windowsPath.substr(0, 1)).front();
    std::string path = letter == 'c' ? prefix + "/drive_c" : prefix + "/dosdevices/" + letter + ":";
    std::string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        // Runs of separators count as one and trailing ones vanish: "\a\\b\" adds /a/b.
        const std::size_t start = rest.find_first_not_of("\\/");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        path.append("/").append(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return path;
}

std::vector<WineProfile> findWineProfiles(ScanContext& context, const std::string& prefix) {
    if (const auto registry = readFileContents(prefix + "/user.reg", kMaxWineUserRegistryBytes)) {
        const WineRegistryFolders named = parseWineUserRegistry(*registry);
        WineProfile profile{mappedFolderInsidePrefix(context, prefix, named.appData),
                            mappedFolderInsidePrefix(context, prefix, named.localAppData)};
        // Both folders must be usable. With only one, the registry's answer is dropped, its TEMP
        // folder included, and the user folders are searched instead.
        if (!profile.roaming.empty() && !profile.local.empty())
            return {withTempFolder(context, prefix, std::move(profile), named.temp)};
    }
    // No registry, or one that names no usable folders: the folders Wine makes by these names.
    return profilesOfUserFolders(context, prefix);
}

} // namespace vantora
