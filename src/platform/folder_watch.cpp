#include "folder_watch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vantora {
namespace {

// Writes, truncations, creations, removals and moves of entries, mode changes (a folder that
// becomes unreadable changes the warnings) and the folder's own end. Entries already unlinked
// give no events: they no longer count.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr std::size_t kReadBufferBytes = 64 * 1024;

FolderChange changeOf(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) return FolderChange::overflow;
    if ((event.mask & IN_IGNORED) != 0) return FolderChange::watchEnded;
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) return FolderChange::folderGone;
    if (event.len > 0) return FolderChange::entryChanged;
    return FolderChange::folderChanged;
}

} // namespace

PosixResult<FolderWatch> FolderWatch::create() {
    const int queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue < 0) return std::unexpected(PosixError::fromErrno());
    return FolderWatch(OwnedDescriptor(queue));
}

PosixResult<int> FolderWatch::watchOpenFolder(int descriptor) {
    // The /proc link leads to the open folder itself, so it is followed on purpose.
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    const int watch = ::inotify_add_watch(queue_.get(), path.c_str(), kWatchedChanges);
    if (watch < 0) return std::unexpected(PosixError::fromErrno());
    return watch;
}

void FolderWatch::unwatch(int watch) {
    ::inotify_rm_watch(queue_.get(), watch);
}

PosixResult<std::vector<FolderEvent>> FolderWatch::readPending() {
    std::vector<FolderEvent> events;
    alignas(inotify_event) std::array<char, kReadBufferBytes> buffer;
    for (;;) {
        const ssize_t filled = ::read(queue_.get(), buffer.data(), buffer.size());
        if (filled < 0) {
            if (errno == EAGAIN) return events;
            if (errno == EINTR) continue;
            return std::unexpected(PosixError::fromErrno());
        }
        if (filled == 0) return events;
        for (ssize_t offset = 0; offset < filled;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* name = buffer.data() + offset + sizeof event;
            offset += ssize_t(sizeof event + event.len);
            // The name is padded with NULs up to `len`.
            events.push_back(
                {event.wd, changeOf(event), event.len > 0 ? std::string(name, ::strnlen(name, event.len)) : ""});
        }
    }
}

bool isWatchLimit(const PosixError& error) {
    return error.code == ENOSPC;
}

bool notificationsSeeEveryChange(int descriptor) {
    struct statfs info {};
    if (::fstatfs(descriptor, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x00C36400UL: // Ceph
    case V9FS_MAGIC:
    case 0x01161970UL: // GFS2
    case 0x7461636FUL: // OCFS2
        return false;
    default: return true;
    }
}

} // namespace vantora
