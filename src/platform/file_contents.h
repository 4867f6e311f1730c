#pragma once

#include "posix_error.h"

#include <string>

namespace vantora {

// The whole contents of the regular file at `path` (links followed). A folder fails with
// EISDIR and any other kind of file with EINVAL, so that a fifo or a device never blocks or
// streams without end.
PosixResult<std::string> readFileContents(const std::string& path);

} // namespace vantora
