#pragma once

#include "owned_descriptor.h"
#include "posix_error.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace vantora {

// Which folder (or file) an entry is, and on which mount it lives.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t mount = 0; // 0 where the kernel does not tell mount identities

    // Same mount: the mount identity where both are known (a bind mount keeps the device
    // number), the device otherwise.
    bool sharesMountWith(const FolderIdentity& other) const {
        return mount != 0 && other.mount != 0 ? mount == other.mount : device == other.device;
    }
    // The same folder (or file): device and inode, wherever it is mounted.
    bool isSameEntryAs(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

FolderIdentity identityOfStatx(const struct statx& info);

// The identity of what `descriptor` holds.
PosixResult<FolderIdentity> identityOf(int descriptor);

// The identity of the entry at `path`; `followLastLink` decides whether a link in its last place
// is followed (links before it always are). A path holding a NUL is refused with EINVAL.
PosixResult<FolderIdentity> identityAt(const std::string& path, bool followLastLink);

// The identity of the folder at `path`, a link in its last place not followed: anything else
// there (a file, a link) fails with ENOTDIR.
PosixResult<FolderIdentity> folderIdentityAt(const std::string& path);

// Opens the folder at `path` for reading its entries; a link in its last place is refused
// (ELOOP), one before it followed. A path holding a NUL is refused with EINVAL.
PosixResult<OwnedDescriptor> openFolder(const std::string& path);

// Opens the folder at `path` for reading its entries, following a link anywhere in it, as a
// listing by the path does. A path holding a NUL is refused with EINVAL.
PosixResult<OwnedDescriptor> openFolderThroughLinks(const std::string& path);

// Opens the folder `name` (one name, no '/') inside the open folder `parent`, never through a
// link.
PosixResult<OwnedDescriptor> openFolderBelow(int parent, const std::string& name);

// Opens, for its identity and as a starting point only (O_PATH), the folder at `relativePath`
// inside the open folder `root`: the kernel refuses a link anywhere on the way (ELOOP), a mount
// point crossed (EXDEV) and any way out of `root` ("..", an absolute path). Where the kernel cannot
// resolve paths this way (before Linux 5.6), every call fails with ENOSYS.
PosixResult<OwnedDescriptor> openFolderBeneath(int root, const std::string& relativePath);

// Why `openExpectedFolderBelow` took no folder.
struct FolderRefusal {
    // The open's error or that of reading the identity (ENOENT: the name is gone), or, for another
    // folder than the one expected, why not: ESTALE (replaced) or EXDEV (on another mount).
    PosixError error;
    bool openedAnother; // a folder was opened under the name, but not the one expected
};

// Whether the identity of a folder just opened is the folder expected there; ESTALE or EXDEV if not.
using ExpectedFolderCheck = std::function<PosixResult<void>(const FolderIdentity& found)>;

// Opens the folder `name` inside the open folder `parent` as openFolderBelow does, never through
// a link, and keeps it only if `isExpected` accepts its identity: the one way to reach a folder
// again by its name and be sure it is the one met before.
std::expected<OwnedDescriptor, FolderRefusal> openExpectedFolderBelow(int parent, const std::string& name,
                                                                      const ExpectedFolderCheck& isExpected);

// The same, expecting exactly `expected` (device, inode and mount): anything else is ESTALE.
std::expected<OwnedDescriptor, FolderRefusal> openExpectedFolderBelow(int parent, const std::string& name,
                                                                      const FolderIdentity& expected);

} // namespace vantora
