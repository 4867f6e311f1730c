#pragma once

#include "posix_error.h"

#include <cstddef>
#include <string>

namespace vantora {

// The whole contents of the regular file at `path` (links followed). A folder fails with
// EISDIR and any other kind of file with EINVAL, so that a fifo or a device never blocks or
// streams without end. Every file is read against a limit of its reader's choosing: a file
// holding more than `maxBytes` fails with EFBIG, having read at most `maxBytes` + 1 bytes, and
// one that says so in its size is not read at all.
PosixResult<std::string> readFileContents(const std::string& path, std::size_t maxBytes);

// At most the first `maxBytes` of the same, for a reader that needs only the beginning of a file
// that may be long (a process's command line).
PosixResult<std::string> readFileStart(const std::string& path, std::size_t maxBytes);

} // namespace vantora
