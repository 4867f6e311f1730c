#pragma once

#include "inventory/remembered_folders.h"
#include "platform/folder_watch.h"
#include "platform/posix_error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantora {

// What the change notifications say of one remembered folder, or of all of them.
struct FolderNotice {
    enum class What {
        changed,    // its own entries or its mode changed
        gone,       // it was removed or moved away, or its file system unmounted
        unwatched,  // the kernel dropped its watch: gone too, and no notification covers it any more
        lost,       // notifications were lost: none of the watches can vouch for anything
        unreadable, // the notifications could not be read: neither can they
    };
    What what;
    RememberedFolder* folder; // none for `lost` and `unreadable`
};

// The change notifications of the remembered folders: one queue, the folders each watch number
// watches, and whether the user's watch limit was met. Folders are watched from the threads of a
// walk, concurrently; everything else runs on the sizer's thread, between walks.
class FolderWatchers {
public:
    // Watches the folder open at `descriptor`; tests replace it to meet the watch limit.
    using WatchFolder = std::function<PosixResult<int>(FolderWatch&, int descriptor)>;

    explicit FolderWatchers(WatchFolder watchFolder) : watchFolder_(std::move(watchFolder)) {}

    // Opens the queue unless it is open; false when change notifications are unavailable.
    bool open();
    bool isOpen() const { return queue_.has_value(); }

    // Watches `folder`, open at `descriptor`, unless it is watched already. Without a queue or past
    // the watch limit it stays unwatched (watch -1). Called from the walk's threads.
    void watch(RememberedFolder& folder, int descriptor);
    // Lets go of the watches of the folders in `subtree` that no other remembered folder shares.
    void forget(std::unique_ptr<RememberedFolder> subtree);
    // Whether a folder was left unwatched at the watch limit.
    bool limitReached();

    // What the notifications queued now say, in order, of each folder they concern; a watch the
    // kernel dropped is forgotten here.
    std::vector<FolderNotice> readNotices();

private:
    WatchFolder watchFolder_;
    std::optional<FolderWatch> queue_;
    // Watch number to the folders it watches: one folder may sit in two cache folders, or in an
    // old and a new place while a move is sorted out. Walk threads add to it, under the lock.
    std::unordered_map<int, std::vector<RememberedFolder*>> foldersByWatch_;
    std::mutex lock_;
    bool limitReached_ = false; // guarded by lock_ during walks
};

} // namespace vantora
