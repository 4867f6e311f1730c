#pragma once

#include "platform/posix_error.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantora {

// For tests that run other programs: runs `executable` with `arguments`, its standard output into a pipe and its
// standard error to the null device; reads the output to its end, then waits for the process to exit. The exit status
// is not examined. Fails only when the process cannot be started.
PosixResult<std::string> runProcessCapturingOutput(const std::string& executable,
                                                   const std::vector<std::string>& arguments);

// Runs `command` (its program looked up on PATH) with its output discarded and waits for it: true
// when it ran and exited with status 0.
bool runQuietly(const std::vector<std::string>& command);

// A child process (`sleep`) that holds the file at `path` open as its standard input until the
// object goes; then it is killed and waited for.
class ChildHoldingFile {
public:
    explicit ChildHoldingFile(const std::string& path);
    ~ChildHoldingFile();
    ChildHoldingFile(const ChildHoldingFile&) = delete;
    ChildHoldingFile& operator=(const ChildHoldingFile&) = delete;

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

} // namespace vantora
