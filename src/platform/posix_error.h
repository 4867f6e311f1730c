#pragma once

#include <expected>
#include <string>

namespace vantora {

// A failed system call as a value: the POSIX error number and its readable text.
struct PosixError {
    int code = 0;

    // The platform's standard text for the error number.
    std::string description() const;

    // The error of the last failed call; EIO when errno is not a known POSIX code.
    static PosixError fromErrno();
    static PosixError fromCode(int code);

    friend bool operator==(const PosixError&, const PosixError&) = default;
};

template <typename T> using PosixResult = std::expected<T, PosixError>;

// "path: description", the one form of every problem and warning line.
std::string problemLine(const std::string& path, const std::string& description);

} // namespace vantora
