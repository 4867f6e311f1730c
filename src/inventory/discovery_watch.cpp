#include "discovery_watch.h"

#include "platform/directory_listing.h"
#include "platform/folder_identity.h"
#include "platform/path_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>

namespace vantora {
namespace {

// The kernel's own limit on the links one look-up follows.
constexpr int kMostLinksFollowed = 40;

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/')) path.push_back('/');
    path.append(name);
    return path;
}

// Adds the names of `path` to `names`, which are taken from the back: its first name goes last.
void pushNames(std::vector<std::string>& names, std::string_view path) {
    std::vector<std::string> ahead;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) ahead.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    names.insert(names.end(), std::make_move_iterator(ahead.rbegin()), std::make_move_iterator(ahead.rend()));
}

// The folder above `folder`, a path without links, where ".." leads from it.
std::string above(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

} // namespace

void DiscoveryWatch::beginScan(const std::string& home) {
    queue_.reset(); // closing the queue ends every watch in it
    reachedFolders_.clear();
    watchOfFolder_.clear();
    watched_.clear();
    walkedRoots_.clear();
    changed_ = false;
    auto queue = FolderWatch::create();
    complete_ = queue.has_value();
    if (queue) queue_.emplace(std::move(*queue));
    // The mounts made until now are those this scan meets.
    if (mounts_)
        mounts_->changedMountPoints();
    else
        mounts_.emplace();
    // The folders above the home are not the user's to change: the way to a path in it starts there.
    home_ = home;
    while (home_.size() > 1 && home_.ends_with('/')) home_.pop_back();
    realHome_ = resolvedPath(home_);
    if (!watchFolderAt(realHome_)) complete_ = false; // no home: nothing in it would be seen
}

void DiscoveryWatch::wayTo(const std::string& path, bool followLastLink) {
    linksFollowed_ = 0;
    reached(path, followLastLink);
}

void DiscoveryWatch::entriesOf(const std::string& folder) {
    linksFollowed_ = 0;
    if (const auto real = reached(folder, true); real && watchFolderAt(*real))
        dependOnEveryEntry(watchOfFolder_.at(*real));
}

void DiscoveryWatch::walkBelow(const std::string& root) {
    linksFollowed_ = 0;
    if (const auto real = reached(root, true)) walkedRoots_.push_back(*real);
}

void DiscoveryWatch::entriesOfOpen(int descriptor) {
    dependOnEveryEntry(watchOpenFolder(descriptor));
}

DiscoveryInputs DiscoveryWatch::inputsSinceScan() {
    changed_ = changed_ || sawChange();
    if (changed_) return DiscoveryInputs::changed;
    return complete_ ? DiscoveryInputs::unchanged : DiscoveryInputs::unwatched;
}

// The path without links that `path` leads to, looked up name by name as the kernel does, each
// folder on the way watched for the name looked up in it; none where the way breaks before its
// last name (the folder where it broke is watched for the missing name).
std::optional<std::string> DiscoveryWatch::reached(std::string_view path, bool followLastLink) {
    // The system reads a path only up to a NUL, and refuses one as long as PATH_MAX: such a text
    // names nothing discovery could read.
    if (path.contains('\0') || path.size() >= PATH_MAX) return std::nullopt;
    if (!path.starts_with('/')) {
        complete_ = false; // relative to whatever the working folder is: not watched
        return std::nullopt;
    }
    // A path ending in "/" names a folder, through a link in its last place too.
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
        followLastLink = true;
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return folderReached(std::string(path));
    // Thousands of cache folders share the folder above them, which is looked up once.
    const auto folder = folderReached(slash == 0 ? "/" : std::string(path.substr(0, slash)));
    if (!folder) return std::nullopt;
    return lookedUp(*folder, {std::string(name)}, followLastLink);
}

// The folder `folder` leads to, links followed, watched; none where no folder is there.
std::optional<std::string> DiscoveryWatch::folderReached(const std::string& folder) {
    if (const auto known = reachedFolders_.find(folder); known != reachedFolders_.end()) return known->second;
    const bool inHome = folder == home_ || (folder.starts_with(home_) && folder[home_.size()] == '/');
    std::vector<std::string> names;
    pushNames(names, inHome ? std::string_view(folder).substr(home_.size()) : std::string_view(folder));
    auto real = lookedUp(inHome ? realHome_ : "/", std::move(names), true);
    if (real && !watchFolderAt(*real)) real.reset();
    return reachedFolders_.emplace(folder, std::move(real)).first->second;
}

// Looks up `names` (the next one last) from the folder `at`, a path without links: each folder
// on the way is watched for the name looked up in it, and each link met followed, the last one
// only where `followLastLink`.
std::optional<std::string> DiscoveryWatch::lookedUp(std::string at, std::vector<std::string> names,
                                                    bool followLastLink) {
    while (!names.empty()) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            at = above(at);
            continue;
        }
        if (!watchFolderAt(at)) return std::nullopt;
        dependOn(at, name);
        std::string next = joined(at, name);
        const bool isLast = names.empty();
        if (isLast && !followLastLink) return next;
        const auto status = statNoFollow(next);
        // Too long as one text, though the kernel may reach it through links: not watched here.
        if (!status && status.error().code == ENAMETOOLONG) complete_ = false;
        if (status && status->kind == EntryKind::symbolicLink) {
            if (++linksFollowed_ > kMostLinksFollowed) {
                complete_ = false;
                return std::nullopt;
            }
            const auto target = linkTarget(next);
            if (!target || target->empty()) return std::nullopt; // replaced meanwhile, which `at`'s watch saw
            if (target->starts_with('/')) at.assign(1, '/');
            pushNames(names, *target);
            continue;
        }
        if (isLast) return next;
        if (!status || status->kind != EntryKind::directory) return std::nullopt;
        at = std::move(next);
    }
    return at;
}

// Watches the folder at `folder`, a path without links, unless it is watched already; false when
// no folder is there.
bool DiscoveryWatch::watchFolderAt(const std::string& folder) {
    if (watchOfFolder_.contains(folder)) return true;
    const auto opened = openFolder(folder);
    if (!opened) {
        const int error = opened.error().code;
        // Nothing there, a file, or a link that took its place since it was looked up: the
        // folder above is watched for its name.
        if (error == ENOENT || error == ENOTDIR || error == ELOOP) return false;
        complete_ = false;
        watchOfFolder_.emplace(folder, -1);
        return true;
    }
    watchOfFolder_.emplace(folder, watchOpenFolder(opened->get()));
    return true;
}

// The watch of the folder open at `descriptor`; -1, and the watch incomplete, where none was set.
int DiscoveryWatch::watchOpenFolder(int descriptor) {
    if (!queue_ || !environment_.notificationsSeeEveryChange(descriptor)) {
        complete_ = false;
        return -1;
    }
    const auto watch = environment_.watchFolder(*queue_, descriptor);
    if (!watch) {
        complete_ = false;
        return -1;
    }
    watched_.try_emplace(*watch);
    return *watch;
}

void DiscoveryWatch::dependOn(const std::string& folder, std::string name) {
    const int watch = watchOfFolder_.at(folder);
    if (watch < 0) return; // the watch is incomplete already
    WatchedFolder& watched = watched_.at(watch);
    if (!watched.everyEntry) watched.names.insert(std::move(name));
}

void DiscoveryWatch::dependOnEveryEntry(int watch) {
    if (watch < 0) return;
    WatchedFolder& watched = watched_.at(watch);
    watched.everyEntry = true;
    watched.names.clear();
}

bool DiscoveryWatch::sawChange() {
    if (queue_) {
        const auto events = queue_->readPending();
        if (!events) return true;
        if (std::ranges::any_of(*events, [&](const FolderEvent& event) { return concerns(event); })) return true;
    }
    if (!mounts_) return false;
    const auto points = mounts_->changedMountPoints();
    if (!points) return true;
    return std::ranges::any_of(*points, [&](const std::string& point) { return dependsOnMountAt(point); });
}

bool DiscoveryWatch::concerns(const FolderEvent& event) const {
    if (event.change == FolderChange::overflow) return true;
    const auto watched = watched_.find(event.watch);
    if (watched == watched_.end()) return false;
    // The folder itself changed mode, went, or lost its watch: anything below it may have.
    if (event.change != FolderChange::entryChanged) return true;
    return watched->second.everyEntry || watched->second.names.contains(event.name);
}

// A mount on or above a folder on the way, on a name that discovery depends on in one, or
// anywhere in a tree it walked.
bool DiscoveryWatch::dependsOnMountAt(const std::string& point) const {
    for (const auto& [folder, watch] : watchOfFolder_)
        if (isSameOrInside(folder, point)) return true;
    for (const std::string& root : walkedRoots_)
        if (isSameOrInside(point, root)) return true;
    if (point == "/") return false;
    const auto folder = watchOfFolder_.find(above(point));
    if (folder == watchOfFolder_.end() || folder->second < 0) return false;
    const WatchedFolder& watched = watched_.at(folder->second);
    return watched.everyEntry || watched.names.contains(point.substr(point.rfind('/') + 1));
}

} // namespace vantora
