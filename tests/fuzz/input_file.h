#pragma once

#include "platform/owned_descriptor.h"

#include <string>
#include <string_view>

namespace vantora::fuzz {

// The input as a file that a reader opens by path: an anonymous file in memory, reached through
// /proc/self/fd, so that a target that reads files needs no disk and leaves nothing behind.
class InputFile {
public:
    InputFile();

    // Replaces the contents with `data`; returns the path to open.
    const std::string& write(std::string_view data);

private:
    OwnedDescriptor descriptor_;
    std::string path_;
};

} // namespace vantora::fuzz
