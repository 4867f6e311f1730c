#pragma once

#include "platform/posix_error.h"

#include <string>
#include <vector>

namespace vantora {

// For tests that run other programs: runs `executable` with `arguments`, its standard output into a pipe and its
// standard error to the null device; reads the output to its end, then waits for the process to exit. The exit status
// is not examined. Fails only when the process cannot be started.
PosixResult<std::string> runProcessCapturingOutput(const std::string& executable,
                                                   const std::vector<std::string>& arguments);

} // namespace vantora
