#include "file_contents.h"

#include "owned_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {

PosixResult<std::string> readFileContents(const std::string& path, std::size_t maxBytes) {
    // Non-blocking only so that opening a fifo returns at once; it changes nothing for files.
    const OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return std::unexpected(PosixError::fromErrno());

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(PosixError::fromErrno());
    if (S_ISDIR(info.st_mode)) return std::unexpected(PosixError::fromCode(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError::fromCode(EINVAL));
    const std::size_t statedSize = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (statedSize > maxBytes) return std::unexpected(PosixError::fromCode(EFBIG));

    std::string contents;
    contents.reserve(statedSize);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::unexpected(PosixError::fromErrno());
        if (count == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(count));
        // The file may have grown since its size was read.
        if (contents.size() > maxBytes) return std::unexpected(PosixError::fromCode(EFBIG));
    }
}

} // namespace vantora
