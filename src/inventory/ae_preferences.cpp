#include "ae_preferences.h"

#include "platform/config_text.h"
#include "platform/digit_run.h"
#include "platform/directory_walk.h"
#include "platform/file_contents.h"
#include "platform/folder_identity.h"
#include "platform/lower_cased.h"
#include "platform/path_text.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <compare>
#include <filesystem>
#include <string_view>
#include <unordered_map>

namespace vantora {
namespace {

constexpr std::string_view kPreferencesFolder = "/Library/Preferences/Adobe";
constexpr std::string_view kReleaseProduct = "After Effects";
constexpr std::array<std::string_view, 2> kProducts{kReleaseProduct, "After Effects (Beta)"};

// The folder search stops below this depth (0 being the configured folder itself).
constexpr int kDeepestSearchDepth = 2;
// Lower case, because it is compared with lower-cased entry names.
constexpr std::string_view kDiskCacheFolderPrefix = "disk cache - ";

constexpr std::string_view kSectionHeader = R"([Disk Cache Controls])";
constexpr std::string_view kQuotedSectionHeader = R"(["Disk Cache Controls"])";
constexpr std::string_view kFolderPrefix = R"("Folder)";
constexpr std::string_view kMaxSizePrefix = R"("Max Size)";
constexpr std::string_view kIgnoredMarker = "Enabled 2";

// Names of the other preference files that share the "Prefs.txt" ending.
constexpr std::array<std::string_view, 4> kSecondaryPrefsMarkers{"indep", "text", "paint", "effects"};

constexpr std::string_view kFolderWithNul = "The disk cache folder it names contains a NUL character and is ignored.";

// The name must be relative: joining an absolute one would drop the folder and return the name
// alone.
std::string childPath(const std::string& folder, std::string_view name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string homePreferences(const ScanContext& context) {
    return context.home() + std::string(kPreferencesFolder);
}

// A folder as the Mac's preferences name it: an absolute path.
std::optional<std::string> absoluteFolder(const std::string& text) {
    // Empty text fails here too, so an empty value in a file names no folder.
    if (!text.starts_with('/')) return std::nullopt;
    return text;
}

bool startsWithNumeric(std::string_view name) {
    const auto first = firstCodePoint(name);
    return first && isNumericCodePoint(*first);
}

// A folder the disk-cache search lists: its path as the results name it, and its depth.
struct SearchedFolder {
    std::string path;
    int depth;
};

enum class FolderRole { diskCache, searched, passedOver };

// What the search makes of a folder named `name` in a folder it lists at `depth`: a disk-cache
// folder is found (and not searched), a numerically named one searched while not too deep.
FolderRole roleOf(std::string_view name, int depth) {
    if (lowerCased(name).starts_with(kDiskCacheFolderPrefix)) return FolderRole::diskCache;
    if (startsWithNumeric(name) && depth < kDeepestSearchDepth) return FolderRole::searched;
    return FolderRole::passedOver;
}

bool isMainPrefsFile(std::string_view name) {
    return name.ends_with("Prefs.txt") &&
           std::ranges::none_of(kSecondaryPrefsMarkers, [&](std::string_view marker) { return name.contains(marker); });
}

} // namespace

std::optional<double> readAEDiskCacheLimit(ScanContext& context) {
    return readAEDiskCacheLimit(context, homePreferences(context));
}

std::optional<double> readAEDiskCacheLimit(ScanContext& context, const std::string& adobePreferences) {
    const std::string releases = childPath(adobePreferences, kReleaseProduct);
    context.willList(releases);
    const auto version = latestVersionDir(releases);
    if (!version) return std::nullopt;
    const auto file = findAEPrefsFile(context, *version);
    if (!file) return std::nullopt;
    return parseAEDiskCacheSettings(context, *file).maxSize;
}

std::vector<std::string> readAEDiskCacheFolders(ScanContext& context) {
    return readAEDiskCacheFolders(context, homePreferences(context), absoluteFolder);
}

std::vector<std::string> readAEDiskCacheFolders(ScanContext& context, const std::string& adobePreferences,
                                                const FolderOfText& folderOfText) {
    std::set<std::string> found;
    for (const std::string_view product : kProducts) {
        const std::string base = childPath(adobePreferences, product);
        context.willList(base);
        const auto entries = listDirectory(base);
        if (!entries) {
            context.addWarningUnlessMissing(base, entries.error());
            continue;
        }
        for (const DirectoryEntry& entry : *entries) {
            const auto file = findAEPrefsFile(context, childPath(base, entry.name));
            if (!file) continue;
            const auto text = parseAEDiskCacheSettings(context, *file).folder;
            const auto folder = text ? folderOfText(*text) : std::nullopt;
            if (!folder) continue;
            const std::string configured = standardizedPath(*folder);
            for (const std::string& location :
                 {configured, childPath(configured, "Adobe/" + std::string(product)), childPath(configured, product)})
                findDiskCacheDirectories(context, location, 0, found);
        }
    }
    return {found.begin(), found.end()};
}

void findDiskCacheDirectories(ScanContext& context, const std::string& folder, int depth,
                              std::set<std::string>& folders) {
    if (depth > kDeepestSearchDepth) return;
    // The folder a preference file names may itself be a link (a Wine drive, say), followed as
    // the system follows it; no link below it is.
    auto listing = context.willWalk(folder);
    PosixResult<OwnedDescriptor> root = openFolderThroughLinks(folder);
    if (!root) {
        context.addWarningUnlessMissing(folder, root.error());
        return;
    }
    // The folders listed, by the walk's numbers: results are named below the path as given.
    std::unordered_map<std::size_t, SearchedFolder> searched{{0, {folder, depth}}};
    const auto take = [&](std::size_t parent, std::string_view name) {
        const SearchedFolder& listedIn = searched.at(parent);
        const FolderRole role = roleOf(name, listedIn.depth);
        if (role == FolderRole::diskCache) folders.insert(childPath(listedIn.path, name));
        return role;
    };
    const auto visit = [&](const WalkEntry& entry) {
        // Links are never followed, and entries whose kind cannot be read count as neither.
        if (entry.kind != EntryKind::directory) return WalkDecision::proceed;
        if (take(entry.folder, entry.name) != FolderRole::searched) return WalkDecision::skipContents;
        const SearchedFolder& listedIn = searched.at(entry.folder);
        searched.emplace(entry.number, SearchedFolder{childPath(listedIn.path, entry.name), listedIn.depth + 1});
        return WalkDecision::proceed;
    };
    const auto report = [&](const WalkProblem& problem) {
        if (problem.where == WalkFailure::readEntry) return;
        const std::string& listed = searched.at(problem.folder).path;
        if (problem.where != WalkFailure::otherMount) {
            context.addWarningUnlessMissing(listed, problem.error);
            return;
        }
        // A folder on another mount is never entered. A disk-cache folder is not searched
        // anyway, so it counts all the same; a folder that would be searched costs a warning.
        const std::string_view name = std::string_view(problem.path).substr(problem.path.rfind('/') + 1);
        if (take(problem.folder, name) == FolderRole::searched)
            context.addWarningUnlessMissing(childPath(listed, name), problem.error);
    };
    walkDirectoryTree(root->get(), folder, {visit, report, std::move(listing)});
}

std::optional<std::string> latestVersionDir(const std::string& folder) {
    const auto entries = listDirectory(folder);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : *entries) {
        if (!entry.name.contains("Beta")) names.push_back(entry.name);
    }
    if (names.empty()) return std::nullopt;
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        return compareNumerically(a, b) == std::strong_ordering::less;
    });
    return folder + "/" + names.back();
}

std::optional<std::string> findAEPrefsFile(ScanContext& context, const std::string& versionFolder) {
    context.willList(versionFolder);
    const auto entries = listDirectory(versionFolder);
    if (!entries) {
        context.addWarningUnlessMissing(versionFolder, entries.error());
        return std::nullopt;
    }
    const std::string* chosen = nullptr;
    for (const DirectoryEntry& entry : *entries) {
        if (isMainPrefsFile(entry.name) && (chosen == nullptr || entry.name > *chosen)) chosen = &entry.name;
    }
    if (chosen == nullptr) return std::nullopt;
    return versionFolder + "/" + *chosen;
}

AEDiskCacheSettings parseAEDiskCacheSettings(ScanContext& context, const std::string& file) {
    context.willFollow(file);
    const auto contents = readFileContents(file, kMaxAEPrefsFileBytes);
    if (!contents) {
        context.addWarningUnlessMissing(file, contents.error());
        return {};
    }
    if (!isValidUtf8(*contents)) {
        context.addWarningUnlessMissing(file, PosixError::fromCode(EILSEQ));
        return {};
    }

    const std::string text = withContinuationsJoined(withLineFeeds(*contents));
    AEDiskCacheSettings settings;
    bool inSection = false;
    for (const std::string_view rawLine : linesAtEveryBreak(text)) {
        const std::string_view line = trimmedBlanks(rawLine);
        if (line.starts_with('[')) {
            inSection = line == kSectionHeader || line == kQuotedSectionHeader;
            continue;
        }
        if (!inSection || line.contains(kIgnoredMarker)) continue;
        if (line.starts_with(kFolderPrefix)) {
            settings.folder = extractQuotedValue(line);
        } else if (line.starts_with(kMaxSizePrefix)) {
            const auto value = extractQuotedValue(line);
            settings.maxSize = value ? parseCLocaleNumber(*value) : std::nullopt;
        }
    }
    // The system would read such a path only up to the NUL, which names some folder above the
    // one written: never a cache folder.
    if (settings.folder && settings.folder->contains('\0')) {
        settings.folder.reset();
        context.addWarning(file, kFolderWithNul);
    }
    return settings;
}

} // namespace vantora
