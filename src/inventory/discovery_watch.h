#pragma once

#include "platform/folder_watch.h"
#include "platform/mount_table_watch.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantora {

// What the change notifications say of discovery's inputs since its last whole scan began.
enum class DiscoveryInputs {
    unchanged, // every input is watched and none changed
    changed,   // one may have: a notification, notifications lost or unreadable, a mount on the way
    unwatched, // none changed that the watches saw, but some could not be watched
};

// The change notifications (inotify, the mount table) for what one scan's discovery read: the
// folders it listed, the files it read and the paths it looked at, each folder on the way to them
// watched for the name looked up in it, a link on the way followed as the kernel follows it (the
// folders on the way to its target watched too). While nothing they cover changes, discovery
// would find what it found. The way to a path in the home starts at the home, any other at the
// root. Used by one scan at a time, on the worker queue; it watches nothing until its first scan.
class DiscoveryWatch {
public:
    explicit DiscoveryWatch(FolderWatchEnvironment environment = {}) : environment_(std::move(environment)) {}

    // Lets go of the last scan's watches and starts watching for a scan of `home`.
    void beginScan(const std::string& home);

    // Each is told before discovery reads what it names, so that no change after the read goes
    // unseen, and on the scan's thread only.
    // The way to `path`; a link in its last place is followed where `followLastLink`.
    void wayTo(const std::string& path, bool followLastLink);
    // The way to `folder`, links followed, and every entry of the folder.
    void entriesOf(const std::string& folder);
    // The way to `root`, links followed, before a walk below it that tells `entriesOfOpen` of each
    // folder it lists: a mount anywhere below it counts.
    void walkBelow(const std::string& root);
    // Every entry of the folder open at `descriptor`.
    void entriesOfOpen(int descriptor);

    // Reads the notifications and the mount table.
    DiscoveryInputs inputsSinceScan();

private:
    // The names of a watched folder that discovery depends on.
    struct WatchedFolder {
        bool everyEntry = false;
        std::unordered_set<std::string> names; // those looked up in it, unless every entry counts
    };

    std::optional<std::string> reached(std::string_view path, bool followLastLink);
    std::optional<std::string> folderReached(const std::string& folder);
    std::optional<std::string> lookedUp(std::string at, std::vector<std::string> names, bool followLastLink);
    bool watchFolderAt(const std::string& folder);
    int watchOpenFolder(int descriptor);
    void dependOn(const std::string& folder, std::string name);
    void dependOnEveryEntry(int watch);
    bool sawChange();
    bool concerns(const FolderEvent& event) const;
    bool dependsOnMountAt(const std::string& point) const;

    FolderWatchEnvironment environment_;
    std::optional<FolderWatch> queue_;
    std::optional<MountTableWatch> mounts_;
    std::string home_;     // as the scan writes it
    std::string realHome_; // without links
    // A folder's path as discovery wrote it, and the path without links it leads to (none where
    // no folder is there).
    std::unordered_map<std::string, std::optional<std::string>> reachedFolders_;
    std::unordered_map<std::string, int> watchOfFolder_; // a path without links, and its watch (-1: none)
    std::unordered_map<int, WatchedFolder> watched_;     // by watch number
    std::vector<std::string> walkedRoots_;               // paths without links
    int linksFollowed_ = 0;                              // in the look-up at hand
    bool complete_ = false;                              // every folder on the way is watched
    bool changed_ = false;
};

} // namespace vantora
