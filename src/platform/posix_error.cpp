#include "posix_error.h"

#include <cerrno>
#include <cstring>

namespace vantora {

std::string PosixError::description() const {
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer); // GNU variant: returns the text
}

PosixError PosixError::fromErrno() {
    return fromCode(errno);
}

PosixError PosixError::fromCode(int code) {
    // glibc names every error number it knows; anything else is not a POSIX code.
    return PosixError{code > 0 && ::strerrorname_np(code) != nullptr ? code : EIO};
}

std::string problemLine(const std::string& path, const std::string& description) {
    std::string line;
    line.reserve(path.size() + 2 + description.size());
    line.append(path).append(": ").append(description);
    return line;
}

} // namespace vantora
