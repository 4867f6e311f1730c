#include "path_text.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace vantora {
namespace {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

std::string realPath(const std::string& path) {
    std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

std::string standardizedPath(const std::string& path) {
    if (path.empty()) return path;
    const bool absolute = path.front() == '/';
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute) continue; // "/.." is "/"
        parts.push_back(std::move(part));
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    return result.empty() ? "." : result;
}

std::string resolvedPath(const std::string& path) {
    // The system reads a path only up to a NUL, so such a text names no folder of its own:
    // it stays as written, equal to no other.
    if (path.contains('\0')) return path;
    const std::string standard = standardizedPath(path);
    if (auto whole = realPath(standard); !whole.empty()) return whole;
    // Resolve the longest existing prefix and keep the missing rest as written.
    for (std::size_t cut = standard.rfind('/'); cut != std::string::npos && cut > 0;
         cut = standard.rfind('/', cut - 1)) {
        if (auto head = realPath(standard.substr(0, cut)); !head.empty())
            return standardizedPath(head + standard.substr(cut));
    }
    return standard;
}

} // namespace vantora
