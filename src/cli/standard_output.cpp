#include "cli/standard_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {

void StandardOutput::giveUpWhenReadable(int wake) {
    wake_ = wake;
    struct stat info {};
    // A regular file never keeps a write waiting; its description also carries the offset and
    // the append flag, which a description of its own would lose.
    if (::fstat(descriptor_, &info) != 0 || S_ISREG(info.st_mode)) return;
    ownDescription_.reset(::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Else (a socket, a pipe whose reader is gone) writes wait in poll() all the same, and take at
    // most what a pipe takes in one piece once poll() says there is room.
    if (ownDescription_.get() >= 0) descriptor_ = ownDescription_.get();
}

bool StandardOutput::waitForRoom() {
    pollfd watched[] = {{descriptor_, POLLOUT, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, wake_ >= 0 ? 2 : 1, -1) >= 0) break;
        if (errno != EINTR) {
            failure_ = PosixError::fromErrno();
            return false;
        }
    }
    gaveUp_ = watched[1].revents != 0;
    return !gaveUp_;
}

bool StandardOutput::write(std::string_view text) {
    // A blocking description that a signal must not be kept waiting on takes only what poll()
    // has promised room for: one piece the size a pipe takes whole.
    const bool pollFirst = wake_ >= 0 && ownDescription_.get() < 0;
    bool mustWait = pollFirst;
    while (!failure_ && !gaveUp_ && !text.empty()) {
        if (mustWait && !waitForRoom()) break;
        const std::size_t piece = pollFirst ? std::min<std::size_t>(text.size(), PIPE_BUF) : text.size();
        const ssize_t written = ::write(descriptor_, text.data(), piece);
        if (written >= 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            mustWait = pollFirst;
        } else if (errno == EAGAIN) {
            // Non-blocking: ours, or made so by whoever handed the descriptor down.
            mustWait = true;
        } else if (errno != EINTR) {
            failure_ = PosixError::fromErrno();
        }
    }
    return !failure_ && !gaveUp_;
}

bool StandardOutput::readerIsGone() {
    pollfd watched{descriptor_, 0, 0};
    if (!failure_ && ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0)
        failure_ = PosixError::fromCode(EPIPE);
    return failure_ && failure_->code == EPIPE;
}

int StandardOutput::close(int status) {
    if (!closed_) {
        closed_ = true;
        ownDescription_.reset(-1);
        // EINTR leaves the descriptor closed on Linux, and whatever was written is written.
        if (::close(1) != 0 && errno != EINTR && !failure_) failure_ = PosixError::fromErrno();
    }
    if (!failure_) return status;
    std::fprintf(stderr, "vantora: cannot write to standard output: %s\n", failure_->description().c_str());
    if (!keptText_.empty()) std::fputs(keptText_.c_str(), stderr);
    return 1;
}

void occupyClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number: this one, since the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != descriptor) ::close(opened);
    }
}

} // namespace vantora
