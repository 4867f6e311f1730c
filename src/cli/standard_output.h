#pragma once

#include "platform/owned_descriptor.h"
#include "platform/posix_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// Standard output as the commands write their reports: straight through write(2), each failure
// kept, and closed at the end as the last place a failure can show. A full disk, a closed
// descriptor or a reader that went away thus ends a command with one line on standard error and
// status 1 instead of passing for success.
class StandardOutput {
public:
    StandardOutput() = default;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // For a command that runs until a termination signal: from now on a write that finds no room
    // (a full pipe) waits in poll() for room or for `wake` to become readable, and gives up at the
    // latter, so that the signal is not held up by the output. Writes go through a non-blocking
    // description of the output's own where one can be opened, which leaves the flags of the
    // description that a shell or terminal shares with this process alone.
    void giveUpWhenReadable(int wake);

    // Writes all of `text`; false when it failed or gave up, and after any earlier failure.
    bool write(std::string_view text);

    // Whether the reader of a pipe or socket went away, which makes every later write fail; it
    // counts as a failure of its own, so that a quiet command notices without writing.
    bool readerIsGone();

    // Shown on standard error should standard output fail: what a clear removed must not be lost
    // with its report.
    void keepOnFailure(std::string text) { keptText_ = std::move(text); }

    const std::optional<PosixError>& failure() const { return failure_; }

    // Closes standard output and gives the command's exit status: `status`, or 1 with one line on
    // standard error (and the kept text) when a write or the close failed.
    int close(int status);

private:
    // Until there is room to write or the wake descriptor is readable; false in the latter case
    // and when poll() fails.
    bool waitForRoom();

    int descriptor_ = 1;
    OwnedDescriptor ownDescription_{-1};
    int wake_ = -1;
    bool gaveUp_ = false;
    bool closed_ = false;
    std::optional<PosixError> failure_;
    std::string keptText_;
};

// Opens /dev/null, read-only, on whichever of descriptors 0, 1 and 2 is closed, before anything
// else is opened: a file or socket that the program opens later must never become its standard
// output or error. Writes to such a standard output still fail (EBADF), as they would closed.
void occupyClosedStandardDescriptors();

} // namespace vantora
