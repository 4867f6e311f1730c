#pragma once

#include "owned_descriptor.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantora {

// Notices mounts and unmounts in this process's view of the file systems: a folder that
// becomes a mount point gives no change notification of its own.
class MountTableWatch {
public:
    MountTableWatch();

    // The mount points of the mounts made or removed since the last call (or since
    // construction); nothing when the table cannot be read, since then anything may have changed.
    std::optional<std::vector<std::string>> changedMountPoints();

private:
    // Each mount by its identity and the point it is mounted on.
    using Mounts = std::set<std::pair<std::uint64_t, std::string>>;
    std::optional<Mounts> read();

    OwnedDescriptor table_;
    std::optional<Mounts> mounts_;
};

// Where a mount line's mount point is written: each space, tab, newline and backslash as a
// backslash and three octal digits.
std::string unescapedMountPoint(std::string_view written);

// The mounts in the text of a mount table (/proc/<pid>/mountinfo): identity and mount point of
// each line; lines of another shape are passed over.
std::vector<std::pair<std::uint64_t, std::string>> parsedMountTable(std::string_view table);

} // namespace vantora
