#pragma once

#include "posix_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

enum class EntryKind { regularFile, directory, symbolicLink, other };

// One entry of a directory as seen without following a symbolic link.
struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::other;
};

// The entries of one folder (hidden ones included, "." and ".." left out), in the file
// system's order. The folder itself may be reached through links.
PosixResult<std::vector<DirectoryEntry>> listDirectory(const std::string& path);

// What lstat tells of a path: its kind and, for a regular file, its logical length.
struct EntryStatus {
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;
};
PosixResult<EntryStatus> statNoFollow(const std::string& path);

struct WalkEntry {
    std::string_view path;         // the root's path, "/", then the relative path
    std::string_view relativePath; // below the root, never empty
    std::string_view name;
    EntryKind kind;
    std::uint64_t size; // logical length of a regular file; 0 for everything else
    int folderDescriptor; // the open folder the entry was listed in; valid only during the call
};

enum class WalkDecision { proceed, skipContents, stop };

// Where a walk met a problem: opening or reading a folder, or reading one entry's status.
enum class WalkFailure { openDirectory, readDirectory, readEntry };

struct WalkHandlers {
    std::function<WalkDecision(const WalkEntry&)> onEntry;
    std::function<void(std::string_view path, PosixError error, WalkFailure where)> onError;
};

// Depth-first, pre-order walk below `root` (the root itself is not reported). Symbolic links
// are reported and never followed, also not at the root; sizes come from fstatat relative to
// the open folder, so no path is resolved again per entry. Errors go to `onError` and the walk
// goes on. Returns false only when the root could not be opened (after reporting it).
bool walkDirectoryTree(const std::string& root, const WalkHandlers& handlers);

// The same walk below a folder that is already open: the walk lists exactly that folder, even
// if its path now names another one. `root` is the path text the entries are reported under;
// the descriptor stays the caller's.
bool walkDirectoryTree(int rootDescriptor, const std::string& root, const WalkHandlers& handlers);

} // namespace vantora
