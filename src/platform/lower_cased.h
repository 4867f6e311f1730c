#pragma once

#include <string>
#include <string_view>

namespace vantora {

// The text with the ASCII letters A-Z lowered; every other byte, and so every UTF-8 sequence,
// stays as it is. The texts matched against lowered names are all ASCII, and lowering a
// non-ASCII letter never yields an ASCII one for them, so this gives the same answers as a full
// Unicode lowering without depending on the process's locale.
inline std::string lowerCased(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace vantora
