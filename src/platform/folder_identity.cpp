/*
 * Finds out which folder a path, a name or an open descriptor leads to, and opens folders so that
 * callers can check they reached the one they meant. Identities by path and by descriptor both end
 * in `identityOfStatx`, so they can be compared with each other. `openExpectedFolderBelow` joins
 * the two halves: it opens a single name, reads the identity of what it opened and lets a check
 * accept or refuse it. Failures come back as error values.
 */
#include "folder_identity.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vantora {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads errno when `descriptor` is negative, so nothing that may change errno can come between the
// system call and this.
PosixResult<OwnedDescriptor> opened(int descriptor) {
    if (descriptor < 0) return std::unexpected(PosixError::fromErrno());
    return OwnedDescriptor(descriptor);
}

PosixResult<struct statx> statxAt(const std::string& path, bool followLastLink) {
    // `c_str()` would end at the NUL, and the call would quietly act on a shorter path: "a\0b"
    // would name "a".
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    struct statx info {};
    const int flags = AT_NO_AUTOMOUNT | (followLastLink ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    return info;
}

} // namespace

FolderIdentity identityOfStatx(const struct statx& info) {
    // The kernel sets the mask bit only if it filled in the mount; otherwise 0 makes
    // `sharesMountWith` compare devices.
    return {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino,
            (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0};
}

PosixResult<FolderIdentity> identityOf(int descriptor) {
    struct statx info {};
    // With AT_EMPTY_PATH the empty name means the descriptor itself, so a rename meanwhile cannot
    // change the answer.
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    return identityOfStatx(info);
}

PosixResult<FolderIdentity> identityAt(const std::string& path, bool followLastLink) {
    const auto info = statxAt(path, followLastLink);
    if (!info) return std::unexpected(info.error());
    return identityOfStatx(*info);
}

PosixResult<FolderIdentity> folderIdentityAt(const std::string& path) {
    const auto info = statxAt(path, false);
    if (!info) return std::unexpected(info.error());
    // A link was not followed, so its own type is seen here and it fails too.
    if (!S_ISDIR(info->stx_mode)) return std::unexpected(PosixError::fromCode(ENOTDIR));
    return identityOfStatx(*info);
}

PosixResult<OwnedDescriptor> openFolder(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::open(path.c_str(), kFolderFlags));
}

PosixResult<OwnedDescriptor> openFolderThroughLinks(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

PosixResult<OwnedDescriptor> openFolderBeneath(int root, const std::string& relativePath) {
    // Known once: a kernel without the call keeps failing it, and callers check often.
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return std::unexpected(PosixError::fromCode(ENOSYS));
    if (relativePath.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    const long descriptor = ::syscall(SYS_openat2, root, relativePath.c_str(), &how, sizeof how);
    // Relaxed order is enough, as the flag guards no other data: threads racing here merely repeat
    // the failing call.
    if (descriptor < 0 && errno == ENOSYS) unsupported.store(true, std::memory_order_relaxed);
    return opened(static_cast<int>(descriptor));
}

PosixResult<OwnedDescriptor> openFolderBelow(int parent, const std::string& name) {
    // O_NOFOLLOW covers only the last part of a path, so with "a/b" a link at "a" would be
    // followed.
    if (name.contains('\0') || name.contains('/')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::openat(parent, name.c_str(), kFolderFlags));
}

std::expected<OwnedDescriptor, FolderRefusal> openExpectedFolderBelow(int parent, const std::string& name,
                                                                      const ExpectedFolderCheck& isExpected) {
    PosixResult<OwnedDescriptor> folder = openFolderBelow(parent, name);
    if (!folder) return std::unexpected(FolderRefusal{folder.error(), false});
    // Asked of the open descriptor, not the name, so the folder checked is the folder returned.
    const PosixResult<FolderIdentity> found = identityOf(folder->get());
    if (!found) return std::unexpected(FolderRefusal{found.error(), false});
    if (const PosixResult<void> expected = isExpected(*found); !expected)
        return std::unexpected(FolderRefusal{expected.error(), true});
    return std::move(*folder);
}

std::expected<OwnedDescriptor, FolderRefusal> openExpectedFolderBelow(int parent, const std::string& name,
                                                                      const FolderIdentity& expected) {
    return openExpectedFolderBelow(parent, name, [&expected](const FolderIdentity& found) -> PosixResult<void> {
        // The mount counts too: device 5, inode 77 on mount 31 is refused when mount 30 was
        // expected, though `isSameEntryAs` would hold.
        if (found != expected) return std::unexpected(PosixError::fromCode(ESTALE));
        return {};
    });
}

} // namespace vantora
