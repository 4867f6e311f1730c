#pragma once

#include <string>

namespace vantora {

// The path with redundant separators and "." components removed and ".." applied to the
// component before it, without touching the file system. An absolute path stays absolute.
std::string standardizedPath(const std::string& path);

// The path with every symbolic link in it resolved; where the path does not exist, the
// existing part is resolved and the rest appended, standardised. A path holding a NUL names
// nothing the system could open and is returned unchanged.
std::string resolvedPath(const std::string& path);

} // namespace vantora
