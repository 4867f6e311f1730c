/*
 * Gathers one user's Wine prefixes from the places where front ends keep or name them. forHome
 * settles the base folders, and findWinePrefixes walks them in a fixed order, feeding one
 * PrefixCollector that tests each candidate, drops repeats and enforces the shared limits. Lutris
 * configurations and desktop entries are text files, so their helpers read each one and pass on
 * the prefix it names. Profiles are looked up only once collecting is done, for the folders that
 * were kept.
 */
#include "wine_prefixes.h"

#include "inventory/wine_front_end_files.h"
#include "platform/directory_listing.h"
#include "platform/file_contents.h"

#include <optional>
#include <unordered_set>

namespace vantora {
namespace {

// Desktop entries sit a few folders deep (wine/Programs/<folder>/<name>.desktop); deeper
// folders and entries beyond the count are not read.
constexpr int kDeepestDesktopEntryFolder = 4;
constexpr std::size_t kMaxDesktopEntries = 2048;
constexpr std::size_t kMaxLutrisGames = 1024;

constexpr std::string_view kFlatpakBottlesData = "/.var/app/com.usebottles.bottles/data/bottles";

std::string variableOr(const std::function<const char*(const char*)>& variable, const char* name,
                       std::string fallback) {
    const char* value = variable ? variable(name) : nullptr;
    if (value == nullptr || value[0] != '/') return fallback;
    return value;
}

// A path as the front ends write it: absolute, or below the home folder with "~/".
std::optional<std::string> absolutePath(const std::string& home, const std::string& text) {
    if (text.starts_with('/')) return text;
    // With home /home/u, "~/Games/x" becomes "/home/u/Games/x" and "~" becomes "/home/u";
    // "~other/x" matches neither form and is refused.
    if (text == "~" || text.starts_with("~/")) return home + text.substr(1);
    return std::nullopt;
}

std::optional<std::string> fileText(const std::string& path) {
    auto contents = readFileContents(path, kMaxWineFrontEndFileBytes);
    if (!contents) return std::nullopt;
    return std::move(*contents);
}

// Collects prefix folders, each checked once, up to the limits.
class PrefixCollector {
public:
    explicit PrefixCollector(ScanContext& context) : context_(context) {}

    void consider(const std::string& folder) {
        // Failed and repeated candidates use up the check limit too, so a folder with thousands of
        // entries cannot cost more than kMaxWinePrefixCandidates tests.
        if (prefixes_.size() >= kMaxWinePrefixes || checked_ >= kMaxWinePrefixCandidates) return;
        ++checked_;
        if (!isWinePrefix(folder)) return;
        // The resolved path only serves to recognise repeats; the list keeps the path as first
        // given. If ~/.wine links to /data/wine and a desktop entry later names /data/wine,
        // ~/.wine stays and the second is dropped.
        if (!seen_.insert(context_.pathResolver().resolved(folder)).second) return;
        prefixes_.push_back(folder);
    }

    // Every folder directly inside `folder`.
    void considerEachIn(const std::string& folder) {
        const auto entries = listDirectory(folder);
        if (!entries) return;
        for (const DirectoryEntry& entry : *entries)
            if (entry.kind == EntryKind::directory || entry.kind == EntryKind::symbolicLink)
                consider(folder + "/" + entry.name);
    }

    bool isFull() const { return prefixes_.size() >= kMaxWinePrefixes || checked_ >= kMaxWinePrefixCandidates; }
    const std::vector<std::string>& prefixes() const { return prefixes_; }

private:
    // The folder itself may be reached through a link, but drive_c must be a real folder and
    // user.reg a real file; links in their place fail the test.
    static bool isWinePrefix(const std::string& folder) {
        const auto driveC = statNoFollow(folder + "/drive_c");
        const auto registry = statNoFollow(folder + "/user.reg");
        return driveC && driveC->kind == EntryKind::directory && registry && registry->kind == EntryKind::regularFile;
    }

    ScanContext& context_;
    std::vector<std::string> prefixes_;
    std::unordered_set<std::string> seen_; // resolved
    std::size_t checked_ = 0;
};

void considerBottles(PrefixCollector& collector, const WinePrefixPlaces& places, const std::string& bottlesData) {
    // The default folder is searched even when data.yml names a custom one, so bottles left there
    // are still found.
    collector.considerEachIn(bottlesData + "/bottles");
    const auto data = fileText(bottlesData + "/data.yml");
    if (!data) return;
    if (const auto custom = bottlesCustomPath(*data))
        if (const auto folder = absolutePath(places.home, *custom)) collector.considerEachIn(*folder);
}

void considerLutrisGames(PrefixCollector& collector, const WinePrefixPlaces& places, const std::string& games) {
    const auto entries = listDirectory(games);
    if (!entries) return;
    std::size_t read = 0;
    for (const DirectoryEntry& entry : *entries) {
        if (collector.isFull() || read >= kMaxLutrisGames) return;
        if (entry.kind != EntryKind::regularFile || !entry.name.ends_with(".yml")) continue;
        ++read;
        const auto game = fileText(games + "/" + entry.name);
        if (!game) continue;
        if (const auto prefix = lutrisGamePrefix(*game))
            if (const auto folder = absolutePath(places.home, *prefix)) collector.consider(*folder);
    }
}

// `read` is shared by the whole recursion, so the limit holds for the tree and not per folder.
// With the top at depth 0, folders at depth 4 are still listed but their subfolders are not. Links
// to folders are not entered, so a link back up the tree cannot cause a loop.
void considerDesktopEntries(PrefixCollector& collector, const std::string& folder, int depth, std::size_t& read) {
    const auto entries = listDirectory(folder);
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        if (collector.isFull() || read >= kMaxDesktopEntries) return;
        const std::string path = folder + "/" + entry.name;
        if (entry.kind == EntryKind::directory && depth < kDeepestDesktopEntryFolder) {
            considerDesktopEntries(collector, path, depth + 1, read);
        } else if (entry.kind == EntryKind::regularFile && entry.name.ends_with(".desktop")) {
            ++read;
            const auto desktopEntry = fileText(path);
            if (!desktopEntry) continue;
            // Unlike the paths from the YAML files, "~/" is not expanded here; only an absolute
            // prefix is considered.
            if (const auto prefix = desktopEntryWinePrefix(*desktopEntry))
                if (prefix->starts_with('/')) collector.consider(*prefix);
        }
    }
}

} // namespace

WinePrefixPlaces WinePrefixPlaces::forHome(const std::string& home) {
    return forHome(home, nullptr);
}

WinePrefixPlaces WinePrefixPlaces::forHome(const std::string& home,
                                           const std::function<const char*(const char*)>& variable) {
    // WINEPREFIX has no default place, so its fallback is the empty string, which findWinePrefixes
    // skips.
    return {home, variableOr(variable, "XDG_DATA_HOME", home + "/.local/share"),
            variableOr(variable, "XDG_CONFIG_HOME", home + "/.config"), variableOr(variable, "WINEPREFIX", "")};
}

std::vector<WinePrefix> findWinePrefixes(ScanContext& context, const WinePrefixPlaces& places) {
    PrefixCollector collector(context);
    // The order matters twice: it is the order of the result, and once a limit is reached the
    // later places are the ones left out.
    if (!places.winePrefixVariable.empty()) collector.consider(places.winePrefixVariable);
    collector.consider(places.home + "/.wine");
    collector.considerEachIn(places.dataHome + "/wineprefixes");
    considerBottles(collector, places, places.dataHome + "/bottles");
    considerBottles(collector, places, places.home + std::string(kFlatpakBottlesData));
    collector.considerEachIn(places.home + "/.cxoffice");
    collector.considerEachIn(places.home + "/.PlayOnLinux/wineprefix");
    considerLutrisGames(collector, places, places.configHome + "/lutris/games");
    considerLutrisGames(collector, places, places.dataHome + "/lutris/games");
    std::size_t desktopEntriesRead = 0;
    considerDesktopEntries(collector, places.dataHome + "/applications", 0, desktopEntriesRead);

    std::vector<WinePrefix> prefixes;
    for (const std::string& path : collector.prefixes()) {
        // Cancelling leaves a shorter list, holding the prefixes whose profiles were already
        // looked up.
        if (context.isCancelled()) break;
        prefixes.push_back({path, findWineProfiles(context, path)});
    }
    return prefixes;
}

} // namespace vantora
