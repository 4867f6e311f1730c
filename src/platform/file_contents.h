#pragma once

#include "posix_error.h"

#include <cstddef>
#include <limits>
#include <string>

namespace vantora {

// The whole contents of the regular file at `path` (links followed). A folder fails with
// EISDIR and any other kind of file with EINVAL, so that a fifo or a device never blocks or
// streams without end. A file holding more than `maxBytes` fails with EFBIG, having read at
// most one buffer beyond the limit.
PosixResult<std::string> readFileContents(const std::string& path,
                                          std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace vantora
