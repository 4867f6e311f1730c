#include "path_text.h"

#include "directory_listing.h"

#include <cerrno>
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
    // Each ".." is left for realpath, which applies it after the link before it, as the
    // kernel does; only the missing rest is standardised as text.
    for (std::size_t cut = path.size(); cut != std::string::npos && cut > 0; cut = path.rfind('/', cut - 1)) {
        if (auto head = realPath(path.substr(0, cut)); !head.empty())
            return cut == path.size() ? head : standardizedPath(head + path.substr(cut));
    }
    return standardizedPath(path);
}

const std::string& PathResolver::resolved(const std::string& path) {
    if (const auto known = paths_.find(path); known != paths_.end()) return known->second;
    return paths_.emplace(path, resolvedOnce(path)).first->second;
}

std::string PathResolver::resolvedOnce(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || path.contains('\0')) return resolvedPath(path);
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return resolvedPath(path);
    // A last name that is no link, or is missing, adds itself to the folder above as written.
    const auto status = statNoFollow(path);
    const bool isLink = status && status->kind == EntryKind::symbolicLink;
    if (isLink || (!status && status.error().code != ENOENT)) return resolvedPath(path);
    // The folder above is resolved whole, not name by name: a path may hold thousands of names.
    auto [folder, isNew] = folders_.try_emplace(path.substr(0, slash));
    if (isNew) folder->second = resolvedPath(folder->first);
    return standardizedPath(folder->second + "/" + name);
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
    return isSameOrInsideAny(path, [folder](std::string_view candidate) { return candidate == folder; });
}

bool isSameOrInsideAny(std::string_view path, const std::function<bool(std::string_view)>& isFolder) {
    if (isFolder(path)) return true;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
        if (isFolder(path.substr(0, slash))) return true;
    return false;
}

} // namespace vantora
