#include "cache_locations.h"

#include "inventory/ae_preferences.h"
#include "inventory/measured_cache_folder.h"
#include "inventory/unique_cache_items.h"
#include "platform/directory_walk.h"
#include "platform/lower_cased.h"

#include <algorithm>

namespace vantora {
namespace {

// A candidate location: the entry's name as listed and its path.
struct Candidate {
    std::string name;
    std::string path;
};

// The entries of `folder` whose lower-cased names `keep` accepts, in listing order. A folder that
// cannot be listed counts as empty, with a warning unless it is missing.
template <typename Keep>
std::vector<Candidate> listedCandidates(ScanContext& context, const std::string& folder, Keep keep) {
    std::vector<Candidate> candidates;
    const auto& listing = context.listing(folder);
    if (!listing) {
        context.addWarningUnlessMissing(folder, listing.error());
        return candidates;
    }
    for (std::size_t index = 0; index < listing->entries.size(); ++index) {
        const std::string& name = listing->entries[index].name;
        if (keep(listing->lowerCasedNames[index])) candidates.push_back({name, folder + "/" + name});
    }
    return candidates;
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// Appends the measured location when it is a folder that holds something.
void appendMeasured(ScanContext& context, std::vector<CacheItem>& items, std::string name, std::string path) {
    if (auto item = measuredCacheFolder(context, std::move(name), std::move(path))) items.push_back(std::move(*item));
}

} // namespace

std::vector<CacheItem> scanCachesFor(ScanContext& context, const SupportedApp& app) {
    const std::string userCaches = context.home() + "/Library/Caches";

    std::vector<Candidate> candidates = listedCandidates(
        context, userCaches + "/Adobe", [&](const std::string& name) { return name.contains(app.cacheMatch); });

    const std::string compactMatch = withoutSpaces(app.cacheMatch);
    std::vector<Candidate> userEntries = listedCandidates(context, userCaches, [&](const std::string& name) {
        if (!name.starts_with("com.adobe.")) return false;
        return name.contains(compactMatch) ||
               std::ranges::any_of(app.extraCachePrefixes,
                                   [&](const std::string& prefix) { return name.starts_with(prefix); });
    });
    std::ranges::move(userEntries, std::back_inserter(candidates));
    for (const std::string& folder : app.extraCacheFolders) candidates.push_back({folder, userCaches + "/" + folder});

    std::vector<CacheItem> items;
    for (Candidate& candidate : candidates) {
        if (app.listsOnlyTypeCaches)
            std::ranges::move(scanTypeCaches(context, candidate.path), std::back_inserter(items));
        else
            appendMeasured(context, items, std::move(candidate.name), std::move(candidate.path));
    }
    if (app.hasDiskCachePreferences) {
        for (std::string& folder : readAEDiskCacheFolders(context))
            appendMeasured(context, items, "Disk Cache", std::move(folder));
    }

    items = uniqueCacheItems(items, context.pathResolver());
    std::ranges::stable_sort(items, std::ranges::greater{}, &CacheItem::size);
    return items;
}

std::vector<CacheItem> scanTypeCaches(ScanContext& context, const std::string& folder) {
    std::vector<CacheItem> items;
    auto listing = context.willWalk(folder);
    // Only a real folder is walked: a link in its place is not followed, a file holds no folders.
    const auto root = statNoFollow(folder);
    if (!root) {
        context.addWarningUnlessMissing(folder, root.error());
        return items;
    }
    if (root->kind != EntryKind::directory) return items;

    const auto visit = [&](const WalkEntry& entry) {
        // A cancelled scan is thrown away; there is no point walking on.
        if (context.isCancelled()) return WalkDecision::stop;
        if (entry.kind != EntryKind::directory) return WalkDecision::proceed;
        const std::string name = lowerCased(entry.name);
        // Recovery data is the user's unsaved work: never looked at.
        if (name.contains("recovery")) return WalkDecision::skipContents;
        if (name != "typesupport" && name != "typequestcache") return WalkDecision::proceed;
        appendMeasured(context, items, std::string(entry.name), entry.path());
        return WalkDecision::skipContents; // a type cache inside a type cache is not listed apart
    };
    const auto report = [&](const WalkProblem& problem) {
        // Entries whose status cannot be read are skipped silently.
        if (problem.where != WalkFailure::readEntry) context.addWarningUnlessMissing(problem.path, problem.error);
    };
    walkDirectoryTree(folder, {visit, report, std::move(listing)});
    return items;
}

} // namespace vantora
