#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantora {

// The path with redundant separators and "." components removed and ".." applied to the
// component before it, without touching the file system. An absolute path stays absolute.
std::string standardizedPath(const std::string& path);

// The folder the system reaches through the path: every symbolic link resolved, and each ".."
// applied after the link before it, as the kernel does. Where the path does not exist, its
// longest existing part is resolved and the rest appended, standardised. A path holding a NUL
// names nothing the system could open and is returned unchanged.
std::string resolvedPath(const std::string& path);

// Whether `path` is `folder` or lies inside it, by their text: "/a/b" lies inside "/a", "/ab" does
// not. Compare paths in one form (both resolved, or both as listed).
bool isSameOrInside(std::string_view path, std::string_view folder);

// Whether `path` is the same as or inside one of the folders for which `isFolder` holds, asking it
// only of `path` and of each text before a "/" in it, so that a look-up in a set of thousands of
// folders costs one question a separator.
bool isSameOrInsideAny(std::string_view path, const std::function<bool(std::string_view)>& isFolder);

// resolvedPath for many paths that share the folders above them, each path and each folder above
// them resolved once: thousands of cache folders in one place cost one look at each instead of a
// walk of every path, name by name. One owner; meant for the paths of one scan or one clear.
class PathResolver {
public:
    const std::string& resolved(const std::string& path);

private:
    std::string resolvedOnce(const std::string& path);

    std::unordered_map<std::string, std::string> paths_;   // as written, resolved
    std::unordered_map<std::string, std::string> folders_; // the folders above them, resolved
};

} // namespace vantora
