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

PosixResult<FolderIdentity> identityAt(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    return identityOfStatx(info);
}

PosixResult<OwnedDescriptor> openFolder(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::open(path.c_str(), kFolderFlags));
}

PosixResult<OwnedDescriptor> openFolderBelow(int parent, const std::string& name) {
    if (name.contains('\0') || name.contains('/')) return std::unexpected(PosixError::fromCode(EINVAL));
    return opened(::openat(parent, name.c_str(), kFolderFlags));
}

} // namespace vantora
