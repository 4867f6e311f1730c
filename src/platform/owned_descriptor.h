#pragma once

#include "platform/posix_error.h"

#include <unistd.h>
#include <utility>

namespace vantora {

// An open descriptor with one owner; closed however that owner's work ends.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() { reset(-1); }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }

    int get() const { return descriptor_; }
    void reset(int descriptor) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = descriptor;
    }
    // Hands the descriptor to a new owner that closes it itself (a DIR stream, say).
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

struct PipeEnds {
    OwnedDescriptor read;
    OwnedDescriptor write;
};

// A pipe whose ends take `flags` (O_CLOEXEC, O_NONBLOCK).
PosixResult<PipeEnds> openPipe(int flags);

} // namespace vantora
