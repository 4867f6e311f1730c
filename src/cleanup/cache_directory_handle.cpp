/*
 * Opens a cache root once, keeps the descriptor with the identity read from it, and later compares
 * that identity with what the path leads to.
 */
#include "cleanup/cache_directory_handle.h"

#include <cerrno>

namespace vantora {

CacheDirectoryHandle::CacheDirectoryHandle(std::string root, OwnedDescriptor descriptor, FolderIdentity identity)
    : root_(std::move(root)), descriptor_(std::move(descriptor)), identity_(identity) {}

PosixResult<std::shared_ptr<const CacheDirectoryHandle>> CacheDirectoryHandle::open(const std::string& root) {
    // A NUL is refused too: the system call would stop there and pin a folder above the one named.
    PosixResult<OwnedDescriptor> opened = openFolder(root);
    if (!opened) return std::unexpected(opened.error());
    // Read from the descriptor, not the path, so it describes the folder actually opened even if
    // the path is swapped in between.
    const PosixResult<FolderIdentity> identity = identityOf(opened->get());
    if (!identity) return std::unexpected(identity.error());
    // std::make_shared could not call the private constructor.
    return std::shared_ptr<const CacheDirectoryHandle>(new CacheDirectoryHandle(root, std::move(*opened), *identity));
}

PosixResult<void> CacheDirectoryHandle::confirmInPlace() const {
    const PosixResult<FolderIdentity> now = identityAt(root_, false);
    if (now && now->isSameEntryAs(identity_)) return {};
    // A failed lookup leaves `now` empty, so it ends as ESTALE whatever its own error was.
    const bool mountedOver = now && !now->sharesMountWith(identity_);
    return std::unexpected(PosixError::fromCode(mountedOver ? EXDEV : ESTALE));
}

} // namespace vantora
