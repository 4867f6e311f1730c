#pragma once

#include "owned_descriptor.h"

namespace vantora {

// Notices mounts and unmounts in this process's view of the file systems: a folder that
// becomes a mount point gives no change notification of its own.
class MountTableWatch {
public:
    MountTableWatch();

    // Whether the mount table changed since the last call (or since construction); true when it
    // cannot be told.
    bool changedSinceLastCheck();

private:
    OwnedDescriptor table_;
};

} // namespace vantora
