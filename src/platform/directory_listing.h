#pragma once

#include "posix_error.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantora {

enum class EntryKind { regularFile, directory, symbolicLink, other };

EntryKind kindOfMode(mode_t mode);

// One entry of a directory as seen without following a symbolic link.
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::other;
};

// The entries of one folder (hidden ones included, "." and ".." left out), in the file
// system's order. The folder itself may be reached through links. A path holding a NUL is
// refused with EINVAL: the system would read it only up to the NUL, another folder.
PosixResult<std::vector<DirectoryEntry>> listDirectory(const std::string& path);

// What lstat tells of a path: its kind and, for a regular file, its logical length. A path
// holding a NUL is refused with EINVAL.
struct EntryStatus {
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;
};
PosixResult<EntryStatus> statNoFollow(const std::string& path);

// The text a symbolic link at `path` holds, as written. A path holding a NUL is refused with EINVAL.
PosixResult<std::string> linkTarget(const std::string& path);

// Whether a listed name is "." or "..", which name no entry of the folder's own.
bool isDotOrDotDot(const char* name);

} // namespace vantora
