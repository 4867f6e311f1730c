#pragma once

#include "owned_descriptor.h"
#include "posix_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantora {

// What one change notification says.
enum class FolderChange {
    entryChanged,  // an entry of the watched folder (named) appeared, went, moved, was written or changed mode
    folderChanged, // the watched folder's own mode or owner changed
    folderGone,    // the watched folder was removed, moved away, or its file system unmounted
    watchEnded,    // the kernel dropped the watch (after the above, or on removal by us)
    overflow,      // the queue was full: changes were lost, none of the watches can vouch for anything
};

struct FolderEvent {
    int watch; // -1 for an overflow
    FolderChange change;
    std::string name; // the entry, for entryChanged; empty otherwise
};

// Change notification for folders (inotify): one queue, its watches, and the events read
// without waiting. Single owner; not shared between threads.
class FolderWatch {
public:
    static PosixResult<FolderWatch> create();

    // Watches the very folder `descriptor` holds (reached through /proc/self/fd, never through a
    // path text that a link could redirect), and returns the watch number; the same folder gives
    // the same number again. ENOSPC means the user's watch limit is reached.
    PosixResult<int> watchOpenFolder(int descriptor);
    void unwatch(int watch);

    // Every event queued now, in order; empty when nothing happened.
    PosixResult<std::vector<FolderEvent>> readPending();

private:
    explicit FolderWatch(OwnedDescriptor queue) : queue_(std::move(queue)) {}

    OwnedDescriptor queue_;
};

// Whether the error of watchOpenFolder says the watch limit is reached.
bool isWatchLimit(const PosixError& error);

// Whether the kernel sees every change on the file system holding `descriptor`: false for
// network and user-space file systems, whose files other machines or processes change behind
// its back.
bool notificationsSeeEveryChange(int descriptor);

// How a watcher sets its watches; tests replace parts of it to meet the watch limit or a file
// system that notifications do not cover.
struct FolderWatchEnvironment {
    // Watches the folder open at `descriptor`.
    std::function<PosixResult<int>(FolderWatch&, int descriptor)> watchFolder = [](FolderWatch& watch, int descriptor) {
        return watch.watchOpenFolder(descriptor);
    };
    // Whether the notifications see every change on the file system of the folder open at `descriptor`.
    std::function<bool(int descriptor)> notificationsSeeEveryChange = vantora::notificationsSeeEveryChange;
};

} // namespace vantora
