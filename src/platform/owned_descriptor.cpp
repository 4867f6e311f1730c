/*
 * Makes a pipe and gives each end its owner at once, read end first as pipe2 returns them.
 */
#include "owned_descriptor.h"

#include <fcntl.h>

namespace vantora {

PosixResult<PipeEnds> openPipe(int flags) {
    int ends[2];
    if (::pipe2(ends, flags) != 0) return std::unexpected(PosixError::fromErrno());
    return PipeEnds{OwnedDescriptor(ends[0]), OwnedDescriptor(ends[1])};
}

} // namespace vantora
