#include "folder_identity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace vantora {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

PosixResult<OwnedDescriptor> opened(int descriptor) {
    if (descriptor < 0) return std::unexpected(PosixError::fromErrno());
    return OwnedDescriptor(descriptor);
}

PosixResult<struct statx> statxAt(const std::string& path, bool followLastLink) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    struct statx info {};
    const int flags = AT_NO_AUTOMOUNT | (followLastLink ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    return info;
}

} // namespace

FolderIdentity identityOfStatx(const struct statx& info) {
    return {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino,
            (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0};
}

PosixResult<FolderIdentity> identityOf(int descriptor) {
    struct statx info {};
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

PosixResult<OwnedDescriptor> openFolderBelow(int parent, const std::string& name) {
    if (name.contains('\0') || name.contains('/')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::openat(parent, name.c_str(), kFolderFlags));
}

} // namespace vantora
