#pragma once

#include "platform/folder_identity.h"
#include "platform/owned_descriptor.h"
#include "platform/posix_error.h"

#include <memory>
#include <string>

namespace vantora {

// One cache root pinned as an open directory descriptor, with the identity it had when pinned.
// Everything a clear removes is reached from this descriptor by single names (FolderTrail), never
// through a path text. Nothing in it changes once it is open, so several threads may use it.
class CacheDirectoryHandle {
public:
    // Pins `root` (O_NOFOLLOW | O_DIRECTORY): a root that is a link or not a folder is refused,
    // and one that holds a NUL fails with EINVAL. Links above it are followed as usual.
    static PosixResult<std::shared_ptr<const CacheDirectoryHandle>> open(const std::string& root);

    CacheDirectoryHandle(const CacheDirectoryHandle&) = delete;
    CacheDirectoryHandle& operator=(const CacheDirectoryHandle&) = delete;

    int descriptor() const { return descriptor_.get(); }
    const FolderIdentity& identity() const { return identity_; }

    // Whether the root's path still leads to the pinned folder: ESTALE when another folder (or
    // nothing, or a link) is there now, EXDEV when a file system was mounted over it. A folder
    // moved away keeps its descriptor, which must not follow it.
    PosixResult<void> confirmInPlace() const;

private:
    CacheDirectoryHandle(std::string root, OwnedDescriptor descriptor, FolderIdentity identity);

    std::string root_;
    OwnedDescriptor descriptor_;
    FolderIdentity identity_;
};

} // namespace vantora
