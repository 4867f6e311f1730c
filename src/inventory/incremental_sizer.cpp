#include "incremental_sizer.h"

#include "inventory/directory_size.h"
#include "inventory/sizing_progress.h"
#include "platform/directory_walk.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace vantora {

// One remembered folder. Its own files and subfolders as last listed, and totals over its subtree.
struct IncrementalSizer::Folder {
    std::string name; // below its parent; empty for the cache folder itself
    Folder* parent = nullptr;
    std::vector<std::unique_ptr<Folder>> children;
    std::vector<WalkProblem> problems; // met while opening or listing it
    std::uint64_t inode = 0;
    TimePoint recheckAt; // when its own entries are listed again, changed or not
    std::uint64_t ownBytes = 0;
    std::uint64_t totalBytes = 0;
    std::int64_t ownFiles = 0;
    std::int64_t totalFiles = 0;
    int watch = -1;
    bool stale = false;         // its own entries must be listed again
    bool staleBelow = false;    // some folder below is stale
    bool unvouched = false;     // no notification covers it: listed on every scan
    bool problemsBelow = false; // it or a folder below has problems

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Trees go thousands of levels deep: taken apart level by level, not by recursion.
    ~Folder() {
        std::vector<std::unique_ptr<Folder>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<Folder> folder = std::move(pending.back());
            pending.pop_back();
            std::ranges::move(folder->children, std::back_inserter(pending));
            folder->children.clear();
        }
    }

    void sumUp() {
        totalBytes = ownBytes;
        totalFiles = ownFiles;
        problemsBelow = !problems.empty();
        for (const auto& child : children) {
            totalBytes = saturatingAdd(totalBytes, child->totalBytes);
            totalFiles += child->totalFiles;
            problemsBelow = problemsBelow || child->problemsBelow;
        }
    }
};

// One cache folder as measured by the last scans.
struct IncrementalSizer::Root {
    std::string path;
    std::string resolvedPath; // where mounts are compared, links above it resolved
    FolderIdentity identity;
    std::unique_ptr<Folder> top; // none: measured whole next time
    TimePoint nextRecheck;       // the earliest recheckAt in the tree
    bool distrusted = false;     // the notifications cannot vouch for it: measured whole next time
    bool measuredThisScan = false;
};

namespace {

// The path text of `folder`, from the cache folder's path and the names below it.
template <typename FolderType> std::string pathOf(const std::string& rootPath, const FolderType& folder) {
    std::vector<const std::string*> names;
    for (const FolderType* at = &folder; at->parent != nullptr; at = at->parent) names.push_back(&at->name);
    std::string path = rootPath;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path.push_back('/');
        path.append(**name);
    }
    return path;
}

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

} // namespace

// One walk below a folder that builds remembered folders: the whole tree of a cache folder, or
// one folder listed again, whose unchanged subfolders are kept and whose new ones are walked whole.
class IncrementalSizer::TreeWalk {
public:
    // The folders listed are rechecked one period after `listedAt`, or, with `spreadRechecks`
    // (a whole tree listed at once), each at its own point of the period after it.
    TreeWalk(IncrementalSizer& sizer, const ScanContext& context, Folder& start, SizingProgress* progress,
             TimePoint listedAt, bool spreadRechecks)
        : sizer_(sizer), context_(context), start_(start), progress_(progress), listedAt_(listedAt),
          spreadRechecks_(spreadRechecks) {
        for (auto& child : start.children) previous_.emplace(child->name, std::move(child));
        start.children.clear();
        start.problems.clear();
        start.ownBytes = 0;
        start.ownFiles = 0;
        start.unvouched = false;
        byNumber_.emplace(0, &start);
        last_.fill({0, &start});
    }

    WalkHandlers handlers() {
        return {[this](const WalkEntry& entry) { return visit(entry); },
                [this](const WalkProblem& problem) { noteProblem(problem); },
                [this](int descriptor, std::size_t number) { opened(descriptor, number); }};
    }

    // After the walk: drops what the walk left behind, sums up the new folders and collects the
    // ones to list again on the next scan. Returns the earliest recheck of the folders listed.
    TimePoint finish(std::vector<Folder*>& relistNext) {
        TimePoint earliestRecheck = TimePoint::max();
        for (auto& [name, child] : previous_) sizer_.forget(std::move(child));
        sizer_.listings_ += opened_.size();
        std::vector<std::pair<std::size_t, Folder*>> folders(byNumber_.begin(), byNumber_.end());
        // A folder's number is greater than its parent's: children are summed up first.
        std::ranges::sort(folders, std::ranges::greater{}, &std::pair<std::size_t, Folder*>::first);
        for (const auto& [number, folder] : folders) {
            if (number != 0 && !opened_.contains(number) && folder->problems.empty()) {
                // Listed but never entered: the walk gave up below its parent, which says why.
                Folder& parent = *folder->parent;
                auto owned = std::ranges::find(parent.children, folder, &std::unique_ptr<Folder>::get);
                std::unique_ptr<Folder> dropped = std::move(*owned);
                parent.children.erase(owned);
                sizer_.forget(std::move(dropped));
                continue;
            }
            folder->sumUp();
            if (folder->watch < 0) folder->unvouched = true;
            if (folder->unvouched) relistNext.push_back(folder);
            folder->recheckAt = listedAt_ + (spreadRechecks_ ? recheckOffset(++sizer_.listedFolders_) : kRecheckPeriod);
            earliestRecheck = std::min(earliestRecheck, folder->recheckAt);
        }
        return earliestRecheck;
    }

private:
    WalkDecision visit(const WalkEntry& entry) {
        if (context_.isCancelled()) return WalkDecision::stop;
        Folder& parent = folderOf(entry.folder, entry.thread);
        if (entry.kind == EntryKind::regularFile) {
            parent.ownBytes = saturatingAdd(parent.ownBytes, entry.size);
            parent.ownFiles += 1;
            // Written through its other name, it changes without a word to this folder's watch.
            if (entry.links > 1) parent.unvouched = true;
            if (progress_) progress_->count(entry.thread, entry.size);
            return WalkDecision::proceed;
        }
        if (entry.kind != EntryKind::directory) return WalkDecision::proceed;
        if (&parent == &start_) {
            const auto kept = previous_.find(std::string(entry.name));
            if (kept != previous_.end() && kept->second->inode == entry.inode) {
                parent.children.push_back(std::move(kept->second));
                previous_.erase(kept);
                return WalkDecision::skipContents;
            }
        }
        auto child = std::make_unique<Folder>();
        child->name = entry.name;
        child->parent = &parent;
        child->inode = entry.inode;
        {
            std::lock_guard hold(lock_);
            byNumber_.emplace(entry.number, child.get());
        }
        parent.children.push_back(std::move(child));
        return WalkDecision::proceed;
    }

    // Each problem concerns one folder, which only the reporting thread touches meanwhile.
    void noteProblem(const WalkProblem& problem) {
        if (!isSizingWarning(problem)) return;
        Folder& folder = folderOf(problem.folder, problem.thread);
        folder.problems.push_back(problem);
        // Mounts are watched apart; every other problem may go away without notice.
        if (problem.where != WalkFailure::otherMount) folder.unvouched = true;
    }

    void opened(int descriptor, std::size_t number) {
        Folder* folder = nullptr;
        {
            std::lock_guard hold(lock_);
            opened_.insert(number);
            folder = byNumber_.at(number);
        }
        if (folder->watch < 0) sizer_.watchFolder(*folder, descriptor);
    }

    // A folder's entries come one after the other from one thread: one look-up per folder.
    Folder& folderOf(std::size_t number, std::size_t thread) {
        auto& [lastNumber, lastFolder] = last_[thread];
        if (lastNumber != number) {
            std::lock_guard hold(lock_);
            lastNumber = number;
            lastFolder = byNumber_.at(number);
        }
        return *lastFolder;
    }

    IncrementalSizer& sizer_;
    const ScanContext& context_;
    Folder& start_;
    SizingProgress* progress_;
    TimePoint listedAt_;
    bool spreadRechecks_;
    std::unordered_map<std::string, std::unique_ptr<Folder>> previous_; // the start's subfolders before
    std::mutex lock_;
    std::unordered_map<std::size_t, Folder*> byNumber_; // guarded by lock_
    std::unordered_set<std::size_t> opened_;            // guarded by lock_
    std::array<std::pair<std::size_t, Folder*>, SizingProgress::kThreads> last_;
};

IncrementalSizer::IncrementalSizer(const Clock& clock, IncrementalSizerEnvironment environment)
    : clock_(clock), environment_(std::move(environment)) {}

IncrementalSizer::~IncrementalSizer() = default;

void IncrementalSizer::beginScan(bool measureEverything) {
    measureEverything_ = measureEverything;
    if (!watch_) {
        if (auto watch = FolderWatch::create())
            watch_.emplace(std::move(*watch));
        else
            logOnce("change notifications are unavailable; every scan measures everything");
    }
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
        forget(std::move(entry.second->top));
        return true;
    });
    // A folder left unwatched is stale between scans, so it answers here too.
    everyFolderVouched_ = std::ranges::all_of(roots_, [](const auto& entry) {
        const Root& root = *entry.second;
        return root.top && !root.distrusted && !root.top->stale && !root.top->staleBelow;
    });
    std::lock_guard hold(watchersLock_);
    if (watchLimitReached_) logOnce("the watch limit is reached; folders left unwatched are listed on every scan");
}

bool IncrementalSizer::vouchesForEveryFolder() {
    if (!watch_ || !mounts_) return false;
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
            forget(std::move(root->second->top));
            roots_.erase(root);
        }
        return status ? status->size : 0; // a link or missing: nothing; a file: its length
    }
    if (!watch_) return wholeDirectorySize(context, path);
    auto& owned = roots_[path];
    if (!owned) {
        owned = std::make_unique<Root>();
        owned->path = path;
    }
    Root& root = *owned;
    root.measuredThisScan = true;

    const auto folder = openFolder(path);
    if (!folder) {
        forget(std::move(root.top));
        context.reportProgress({path, 0, 0});
        addSizingWarning(context, {path, folder.error(), WalkFailure::openDirectory, 0, 0});
        return 0;
    }
    if (!environment_.notificationsSeeEveryChange(folder->get())) {
        logOnce("a cache folder lies on a network or user-space file system; it is measured whole on every scan");
        forget(std::move(root.top));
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
    if (measureEverything_ || !watch_) return std::nullopt;
    const auto found = roots_.find(path);
    if (found == roots_.end()) return std::nullopt;
    Root& root = *found->second;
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

std::uint64_t IncrementalSizer::measureWhole(ScanContext& context, Root& root, const std::string& path,
                                             int descriptor) {
    // The new tree is built before the old one goes, so that the watches of folders in both stay.
    auto top = std::make_unique<Folder>();
    top->inode = root.identity.inode;
    SizingProgress progress(context, path);
    std::vector<Folder*> relistNext;
    TimePoint earliestRecheck;
    {
        TreeWalk walk(*this, context, *top, &progress, clock_.now(), true);
        walkDirectoryTree(descriptor, path, walk.handlers(), SizingProgress::kThreads);
        earliestRecheck = walk.finish(relistNext);
    }
    progress.finish();
    forget(std::move(root.top));
    root.distrusted = false;
    if (context.isCancelled()) {
        forget(std::move(top)); // partial: measured whole next time
        return progress.bytes();
    }
    root.top = std::move(top);
    root.nextRecheck = earliestRecheck;
    for (Folder* folder : relistNext) markStale(*folder);
    replayWarnings(context, *root.top);
    return root.top->totalBytes;
}

bool IncrementalSizer::refresh(ScanContext& context, Root& root, int descriptor) {
    // Top down, so that a folder listed again has its new subfolders before they are looked at;
    // then bottom up over the same folders for the totals.
    std::vector<Folder*> visited;
    std::vector<Folder*> relistNext;
    std::vector<Folder*> pending{root.top.get()};
    while (!pending.empty()) {
        Folder& folder = *pending.back();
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
    for (Folder* folder : relistNext) markStale(*folder);
    return true;
}

bool IncrementalSizer::relist(ScanContext& context, Root& root, int rootDescriptor, Folder& folder,
                              std::vector<Folder*>& relistNext) {
    // Reached again by single names from the cache folder, each step checked to be the folder
    // remembered: a folder that moved or was replaced meanwhile ends the refresh.
    std::vector<Folder*> steps;
    for (Folder* at = &folder; at->parent != nullptr; at = at->parent) steps.push_back(at);
    std::optional<OwnedDescriptor> held;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        auto next = openFolderBelow(held ? held->get() : rootDescriptor, (*step)->name);
        if (!next) {
            if (*step != &folder || next.error().code == ENOENT) return false;
            // It cannot be opened, as a walk would find: a problem of its own, nothing below.
            for (auto& child : folder.children) forget(std::move(child));
            folder.children.clear();
            folder.problems = {{pathOf(root.path, folder), next.error(), WalkFailure::openDirectory, 0, 0}};
            folder.ownBytes = 0;
            folder.ownFiles = 0;
            folder.unvouched = true;
            folder.recheckAt = clock_.now() + kRecheckPeriod;
            root.nextRecheck = std::min(root.nextRecheck, folder.recheckAt);
            relistNext.push_back(&folder);
            return true;
        }
        const auto identity = identityOf(next->get());
        if (!identity || identity->inode != (*step)->inode || !identity->sharesMountWith(root.identity)) return false;
        held = std::move(*next);
    }
    // One thread: most folders listed again are small, and a helper per folder would cost more.
    TreeWalk walk(*this, context, folder, nullptr, clock_.now(), false);
    walkDirectoryTree(held ? held->get() : rootDescriptor, pathOf(root.path, folder), walk.handlers(), 1);
    root.nextRecheck = std::min(root.nextRecheck, walk.finish(relistNext));
    return !context.isCancelled();
}

void IncrementalSizer::replayWarnings(ScanContext& context, const Folder& top) const {
    std::vector<const Folder*> pending{&top};
    while (!pending.empty()) {
        const Folder& folder = *pending.back();
        pending.pop_back();
        for (const WalkProblem& problem : folder.problems) addSizingWarning(context, problem);
        for (const auto& child : folder.children)
            if (child->problemsBelow) pending.push_back(child.get());
    }
}

void IncrementalSizer::readChanges() {
    if (!watch_) return;
    auto events = watch_->readPending();
    if (!events) {
        distrustAll("change notifications could not be read; the cache folders are measured whole");
        return;
    }
    for (const FolderEvent& event : *events) {
        if (event.change == FolderChange::overflow) {
            distrustAll("change notifications were lost; the cache folders are measured whole");
            continue;
        }
        const auto watched = watchers_.find(event.watch);
        if (watched == watchers_.end()) continue;
        const std::vector<Folder*> folders = watched->second;
        if (event.change == FolderChange::watchEnded) watchers_.erase(watched);
        for (Folder* folder : folders) {
            switch (event.change) {
            case FolderChange::entryChanged:
            case FolderChange::folderChanged: markStale(*folder); break;
            case FolderChange::watchEnded:
                folder->watch = -1;
                folder->unvouched = true;
                markStale(*folder);
                [[fallthrough]];
            case FolderChange::folderGone:
                if (folder->parent != nullptr) {
                    markStale(*folder->parent);
                } else {
                    for (auto& [path, root] : roots_)
                        if (root->top.get() == folder)
                            distrust(*root, "a cache folder was moved, replaced or removed; it is measured whole");
                }
                break;
            case FolderChange::overflow: break;
            }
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
void IncrementalSizer::markDueForRecheck(Root& root, TimePoint now) {
    if (now < root.nextRecheck) return;
    root.nextRecheck = TimePoint::max(); // lowered again as the folders marked are listed
    std::vector<Folder*> pending{root.top.get()};
    while (!pending.empty()) {
        Folder& folder = *pending.back();
        pending.pop_back();
        if (folder.recheckAt <= now)
            markStale(folder);
        else
            root.nextRecheck = std::min(root.nextRecheck, folder.recheckAt);
        for (const auto& child : folder.children) pending.push_back(child.get());
    }
}

void IncrementalSizer::markStale(Folder& folder) {
    everyFolderVouched_ = false;
    folder.stale = true;
    for (Folder* above = folder.parent; above != nullptr && !above->staleBelow; above = above->parent)
        above->staleBelow = true;
}

void IncrementalSizer::distrust(Root& root, const char* reason) {
    if (root.top && reason != nullptr) logOnce(reason);
    everyFolderVouched_ = false;
    root.distrusted = true;
}

void IncrementalSizer::distrustAll(const char* reason) {
    for (auto& [path, root] : roots_) distrust(*root, reason);
}

void IncrementalSizer::watchFolder(Folder& folder, int descriptor) {
    std::lock_guard hold(watchersLock_);
    if (!watch_) return;
    const auto watch = environment_.watchFolder(*watch_, descriptor);
    if (!watch) {
        watchLimitReached_ = watchLimitReached_ || isWatchLimit(watch.error());
        return;
    }
    folder.watch = *watch;
    watchers_[*watch].push_back(&folder);
}

void IncrementalSizer::forget(std::unique_ptr<Folder> subtree) {
    if (!subtree) return;
    std::vector<Folder*> pending{subtree.get()};
    while (!pending.empty()) {
        Folder& folder = *pending.back();
        pending.pop_back();
        for (const auto& child : folder.children) pending.push_back(child.get());
        if (folder.watch < 0) continue;
        const auto watched = watchers_.find(folder.watch);
        if (watched == watchers_.end()) continue;
        std::erase(watched->second, &folder);
        if (!watched->second.empty()) continue;
        watch_->unwatch(folder.watch);
        watchers_.erase(watched);
    }
}

void IncrementalSizer::logOnce(const char* reason) {
    if (logged_.insert(reason).second) logLine(reason);
}

} // namespace vantora
