#include "incremental_sizer.h"

#include "inventory/directory_size.h"
#include "inventory/remembering_walk.h"
#include "inventory/sizing_progress.h"
#include "platform/directory_walk.h"
#include "platform/log.h"
#include "platform/path_text.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vantora {
namespace {

// Whether `path` is `folder` or lies below it.
bool isAtOrBelow(const std::string& path, const std::string& folder) {
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

// A fraction of the recheck period for the n-th folder listed (from 1, so never none), evenly
// spread over the period whatever the number of folders (the fractional parts of multiples of
// the golden ratio).
Duration recheckOffset(std::uint64_t n) {
    constexpr std::uint64_t kGoldenFraction = 0x9E3779B97F4A7C15ULL; // 2^64 / golden ratio
    const double fraction = static_cast<double>(n * kGoldenFraction) / 18446744073709551616.0;
    return std::chrono::duration_cast<Duration>(IncrementalSizer::kRecheckPeriod * fraction);
}

// Whether a folder reached again by its name is `folder` as remembered: its device and inode (a
// btrfs subvolume has a device of its own and the same inode as every other), on the mount of
// its cache folder.
ExpectedFolderCheck isRemembered(const RememberedFolder& folder, const FolderIdentity& cacheFolder) {
    return [&folder, &cacheFolder](const FolderIdentity& found) -> PosixResult<void> {
        if (!found.sharesMountWith(cacheFolder)) return std::unexpected(PosixError::fromCode(EXDEV));
        if (!found.isSameEntryAs(folder.identity)) return std::unexpected(PosixError::fromCode(ESTALE));
        return {};
    };
}

} // namespace

IncrementalSizer::IncrementalSizer(const Clock& clock, FolderWatchEnvironment environment)
    : clock_(clock), notificationsSeeEveryChange_(std::move(environment.notificationsSeeEveryChange)),
      watchers_(std::move(environment.watchFolder)) {}

IncrementalSizer::~IncrementalSizer() = default;

void IncrementalSizer::beginScan(bool measureEverything) {
    measureEverything_ = measureEverything;
    if (!watchers_.open()) logOnce("change notifications are unavailable; every scan measures everything");
    if (!mounts_) mounts_.emplace();
    // Changes that come during the scan are read by the next one.
    readChanges();
    distrustMountedOver();
    everyFolderVouched_ = false; // until the scan has measured them all
    for (auto& [path, root] : roots_) root->measuredThisScan = false;
}

void IncrementalSizer::endScan() {
    std::erase_if(roots_, [&](auto& entry) {
        if (entry.second->measuredThisScan) return false;
        watchers_.forget(std::move(entry.second->top));
        return true;
    });
    // A folder left unwatched is stale between scans, so it answers here too.
    everyFolderVouched_ = std::ranges::all_of(roots_, [](const auto& entry) {
        const RememberedCacheFolder& root = *entry.second;
        return root.top && !root.distrusted && !root.top->stale && !root.top->staleBelow;
    });
    if (watchers_.limitReached())
        logOnce("the watch limit is reached; folders left unwatched are listed on every scan");
}

bool IncrementalSizer::vouchesForEveryFolder() {
    if (!watchers_.isOpen() || !mounts_) return false;
    readChanges();
    distrustMountedOver();
    return everyFolderVouched_;
}

std::uint64_t IncrementalSizer::measure(ScanContext& context, const std::string& path,
                                        const std::optional<FolderIdentity>& seen) {
    if (context.isCancelled()) return 0;
    if (const auto total = unchangedTotal(context, path, seen)) return *total;
    const auto status = statNoFollow(path);
    const bool isFolder = status && status->kind == EntryKind::directory;
    if (!isFolder) {
        if (const auto root = roots_.find(path); root != roots_.end()) {
            watchers_.forget(std::move(root->second->top));
            roots_.erase(root);
        }
        return status ? status->size : 0; // a link or missing: nothing; a file: its length
    }
    if (!watchers_.isOpen()) return wholeDirectorySize(context, path);
    auto& owned = roots_[path];
    if (!owned) {
        owned = std::make_unique<RememberedCacheFolder>();
        owned->path = path;
    }
    RememberedCacheFolder& root = *owned;
    root.measuredThisScan = true;

    const auto folder = openFolder(path);
    if (!folder) {
        watchers_.forget(std::move(root.top));
        context.reportProgress({path, 0, 0});
        addSizingWarning(context, {path, folder.error(), WalkFailure::openDirectory, 0, 0});
        return 0;
    }
    if (!notificationsSeeEveryChange_(folder->get())) {
        logOnce("a cache folder lies on a network or user-space file system; it is measured whole on every scan");
        watchers_.forget(std::move(root.top));
        return wholeDirectorySize(context, path);
    }
    const auto identity = identityOf(folder->get());
    const bool sameFolder = identity && *identity == root.identity;
    if (root.top && !sameFolder) logOnce("a cache folder was moved, replaced or removed; it is measured whole");
    if (identity) root.identity = *identity;

    if (measureEverything_ || !root.top || root.distrusted || !sameFolder) {
        root.resolvedPath = resolvedPath(path);
        return measureWhole(context, root, path, folder->get());
    }
    markDueForRecheck(root, clock_.now());
    if (!refresh(context, root, folder->get())) return measureWhole(context, root, path, folder->get());
    if (context.reportsProgress()) context.reportProgress({path, root.top->totalBytes, root.top->totalFiles});
    replayWarnings(context, *root.top);
    return root.top->totalBytes;
}

// The total of a cache folder that nothing has touched since the last scan (no notification, no
// recheck due, no mount changed) when its path still leads to the very folder measured then: one
// look at the path, so that an idle refresh costs next to nothing however many folders it has.
std::optional<std::uint64_t> IncrementalSizer::unchangedTotal(ScanContext& context, const std::string& path,
                                                              const std::optional<FolderIdentity>& seen) {
    if (measureEverything_ || !watchers_.isOpen()) return std::nullopt;
    const auto found = roots_.find(path);
    if (found == roots_.end()) return std::nullopt;
    RememberedCacheFolder& root = *found->second;
    if (!root.top || root.distrusted || root.top->stale || root.top->staleBelow || clock_.now() >= root.nextRecheck)
        return std::nullopt;
    // A folder removed and another made under its name is told by the removal's notification.
    const auto identity = seen ? PosixResult<FolderIdentity>(*seen) : identityAt(path, false);
    if (!identity || *identity != root.identity) return std::nullopt;
    root.measuredThisScan = true;
    if (context.reportsProgress()) context.reportProgress({path, root.top->totalBytes, root.top->totalFiles});
    replayWarnings(context, *root.top);
    return root.top->totalBytes;
}

std::uint64_t IncrementalSizer::measureWhole(ScanContext& context, RememberedCacheFolder& root, const std::string& path,
                                             int descriptor) {
    // The new tree is built before the old one goes, so that the watches of folders in both stay.
    auto top = std::make_unique<RememberedFolder>();
    top->identity = root.identity;
    SizingProgress progress(context, path);
    std::vector<RememberedFolder*> relistNext;
    TimePoint earliestRecheck;
    {
        const TimePoint listedAt = clock_.now();
        RememberingWalk walk(watchers_, context, *top, &progress);
        walkDirectoryTree(descriptor, path, walk.handlers(), SizingProgress::kThreads);
        earliestRecheck = takeListed(walk.finish(), listedAt, true, relistNext);
    }
    progress.finish();
    watchers_.forget(std::move(root.top));
    root.distrusted = false;
    if (context.isCancelled()) {
        watchers_.forget(std::move(top)); // partial: measured whole next time
        return progress.bytes();
    }
    root.top = std::move(top);
    root.nextRecheck = earliestRecheck;
    for (RememberedFolder* folder : relistNext) markStale(*folder);
    replayWarnings(context, *root.top);
    return root.top->totalBytes;
}

bool IncrementalSizer::refresh(ScanContext& context, RememberedCacheFolder& root, int descriptor) {
    // Top down, so that a folder listed again has its new subfolders before they are looked at;
    // then bottom up over the same folders for the totals.
    std::vector<RememberedFolder*> visited;
    std::vector<RememberedFolder*> relistNext;
    std::vector<RememberedFolder*> pending{root.top.get()};
    while (!pending.empty()) {
        RememberedFolder& folder = *pending.back();
        pending.pop_back();
        if (!folder.stale && !folder.staleBelow) continue;
        visited.push_back(&folder);
        if (folder.stale && !relist(context, root, descriptor, folder, relistNext)) return false;
        for (const auto& child : folder.children)
            if (child->stale || child->staleBelow) pending.push_back(child.get());
    }
    for (auto folder = visited.rbegin(); folder != visited.rend(); ++folder) {
        (*folder)->stale = false;
        (*folder)->staleBelow = false;
        (*folder)->sumUp();
    }
    for (RememberedFolder* folder : relistNext) markStale(*folder);
    return true;
}

bool IncrementalSizer::relist(ScanContext& context, RememberedCacheFolder& root, int rootDescriptor,
                              RememberedFolder& folder, std::vector<RememberedFolder*>& relistNext) {
    // Reached again by single names from the cache folder, each step checked to be the folder
    // remembered: a folder that moved or was replaced meanwhile ends the refresh.
    std::vector<RememberedFolder*> steps;
    for (RememberedFolder* at = &folder; at->parent != nullptr; at = at->parent) steps.push_back(at);
    std::optional<OwnedDescriptor> held;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const RememberedFolder& remembered = **step;
        auto next = openExpectedFolderBelow(held ? held->get() : rootDescriptor, remembered.name,
                                            isRemembered(remembered, root.identity));
        if (!next) {
            const FolderRefusal& refusal = next.error();
            if (&remembered != &folder || refusal.openedAnother || refusal.error.code == ENOENT) return false;
            // It cannot be opened, as a walk would find: a problem of its own, nothing below.
            for (auto& child : folder.children) watchers_.forget(std::move(child));
            folder.children.clear();
            folder.problems = {{pathOf(root.path, folder), refusal.error, WalkFailure::openDirectory, 0, 0}};
            folder.ownBytes = 0;
            folder.ownFiles = 0;
            folder.unvouched = true;
            folder.recheckAt = clock_.now() + kRecheckPeriod;
            root.nextRecheck = std::min(root.nextRecheck, folder.recheckAt);
            relistNext.push_back(&folder);
            return true;
        }
        held = std::move(*next);
    }
    // One thread: most folders listed again are small, and a helper per folder would cost more.
    const TimePoint listedAt = clock_.now();
    RememberingWalk walk(watchers_, context, folder, nullptr);
    walkDirectoryTree(held ? held->get() : rootDescriptor, pathOf(root.path, folder), walk.handlers(), 1);
    root.nextRecheck = std::min(root.nextRecheck, takeListed(walk.finish(), listedAt, false, relistNext));
    return !context.isCancelled();
}

// Takes in what a walk listed: its listings count, the folders listed are rechecked one period
// after `listedAt`, or, with `spreadRechecks` (a whole tree listed at once), each at its own point
// of the period after it, and those no notification covers go to `relistNext`. Returns the
// earliest of their rechecks.
TimePoint IncrementalSizer::takeListed(const ListedFolders& listed, TimePoint listedAt, bool spreadRechecks,
                                       std::vector<RememberedFolder*>& relistNext) {
    listings_ += listed.listings;
    TimePoint earliestRecheck = TimePoint::max();
    for (RememberedFolder* folder : listed.folders) {
        if (folder->watch < 0) folder->unvouched = true;
        if (folder->unvouched) relistNext.push_back(folder);
        folder->recheckAt = listedAt + (spreadRechecks ? recheckOffset(++listedFolders_) : kRecheckPeriod);
        earliestRecheck = std::min(earliestRecheck, folder->recheckAt);
    }
    return earliestRecheck;
}

void IncrementalSizer::replayWarnings(ScanContext& context, const RememberedFolder& top) const {
    std::vector<const RememberedFolder*> pending{&top};
    while (!pending.empty()) {
        const RememberedFolder& folder = *pending.back();
        pending.pop_back();
        for (const WalkProblem& problem : folder.problems) addSizingWarning(context, problem);
        for (const auto& child : folder.children)
            if (child->problemsBelow) pending.push_back(child.get());
    }
}

void IncrementalSizer::readChanges() {
    for (const FolderNotice& notice : watchers_.readNotices()) {
        RememberedFolder* folder = notice.folder;
        switch (notice.what) {
        case FolderNotice::What::changed: markStale(*folder); break;
        case FolderNotice::What::unwatched:
            folder->unvouched = true;
            markStale(*folder);
            [[fallthrough]];
        case FolderNotice::What::gone:
            if (folder->parent != nullptr) {
                markStale(*folder->parent);
            } else {
                for (auto& [path, root] : roots_)
                    if (root->top.get() == folder)
                        distrust(*root, "a cache folder was moved, replaced or removed; it is measured whole");
            }
            break;
        case FolderNotice::What::lost:
            distrustAll("change notifications were lost; the cache folders are measured whole");
            break;
        case FolderNotice::What::unreadable:
            distrustAll("change notifications could not be read; the cache folders are measured whole");
            break;
        }
    }
}

// Mounts come and go on any desktop (removable media, containers, sandboxes); only one at or
// below a cache folder, or above it, changes what the folder holds. Re-measuring then is ordinary
// work, not worth a log line.
void IncrementalSizer::distrustMountedOver() {
    const auto changed = mounts_->changedMountPoints();
    if (!changed) {
        distrustAll(nullptr);
        return;
    }
    for (const std::string& point : *changed)
        for (auto& [path, root] : roots_)
            if (isAtOrBelow(point, root->resolvedPath) || isAtOrBelow(root->resolvedPath, point))
                distrust(*root, nullptr);
}

// The backstop for changes no notification reports: folders whose time has come are listed again.
void IncrementalSizer::markDueForRecheck(RememberedCacheFolder& root, TimePoint now) {
    if (now < root.nextRecheck) return;
    root.nextRecheck = TimePoint::max(); // lowered again as the folders marked are listed
    std::vector<RememberedFolder*> pending{root.top.get()};
    while (!pending.empty()) {
        RememberedFolder& folder = *pending.back();
        pending.pop_back();
        if (folder.recheckAt <= now)
            markStale(folder);
        else
            root.nextRecheck = std::min(root.nextRecheck, folder.recheckAt);
        for (const auto& child : folder.children) pending.push_back(child.get());
    }
}

void IncrementalSizer::markStale(RememberedFolder& folder) {
    everyFolderVouched_ = false;
    folder.stale = true;
    for (RememberedFolder* above = folder.parent; above != nullptr && !above->staleBelow; above = above->parent)
        above->staleBelow = true;
}

void IncrementalSizer::distrust(RememberedCacheFolder& root, const char* reason) {
    if (root.top && reason != nullptr) logOnce(reason);
    everyFolderVouched_ = false;
    root.distrusted = true;
}

void IncrementalSizer::distrustAll(const char* reason) {
    for (auto& [path, root] : roots_) distrust(*root, reason);
}

void IncrementalSizer::logOnce(const char* reason) {
    if (logged_.insert(reason).second) logLine(reason);
}

} // namespace vantora
