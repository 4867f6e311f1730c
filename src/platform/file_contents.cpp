#include "file_contents.h"

#include "owned_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

// The file's first `maxBytes` at most; `statedCap` refuses a file whose stated size is larger.
PosixResult<std::string> readStart(const std::string& path, std::size_t maxBytes, std::size_t statedCap) {
    // Non-blocking only so that opening a fifo returns at once; it changes nothing for files.
    const OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return std::unexpected(PosixError::fromErrno());

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(PosixError::fromErrno());
    if (S_ISDIR(info.st_mode)) return std::unexpected(PosixError::fromCode(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(PosixError::fromCode(EINVAL));
    // Files under /proc state 0 and are read all the same.
    const std::size_t statedSize = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (statedSize > statedCap) return std::unexpected(PosixError::fromCode(EFBIG));

    std::string contents;
    contents.reserve(std::min(statedSize, maxBytes));
    char buffer[65536];
    while (contents.size() < maxBytes) {
        const ssize_t count = ::read(file.get(), buffer, std::min(sizeof buffer, maxBytes - contents.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::unexpected(PosixError::fromErrno());
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

} // namespace

PosixResult<std::string> readFileContents(const std::string& path, std::size_t maxBytes) {
    // One byte beyond the limit tells a file that has grown past it since its size was read.
    auto contents = readStart(path, maxBytes + 1, maxBytes);
    if (contents && contents->size() > maxBytes) return std::unexpected(PosixError::fromCode(EFBIG));
    return contents;
}

PosixResult<std::string> readFileStart(const std::string& path, std::size_t maxBytes) {
    return readStart(path, maxBytes, std::numeric_limits<std::size_t>::max());
}

} // namespace vantora
