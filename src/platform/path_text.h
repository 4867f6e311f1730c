#pragma once

#include <string>

namespace vantora {

// The path with redundant separators and "." components removed and ".." applied to the
// component before it, without touching the file system. An absolute path stays absolute.
std::string standardizedPath(const std::string& path);

// The folder the system reaches through the path: every symbolic link resolved, and each ".."
// applied after the link before it, as the kernel does. Where the path does not exist, its
// longest existing part is resolved and the rest appended, standardised. A path holding a NUL
// names nothing the system could open and is returned unchanged.
std::string resolvedPath(const std::string& path);

} // namespace vantora
