#pragma once

#include "directory_listing.h"
#include "posix_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantora {

// One entry met by a walk. Valid only during the call that reports it.
struct WalkEntry {
    std::string_view folderPath; // the path text of the folder the entry was listed in
    std::string_view name;
    EntryKind kind;
    std::uint64_t size;   // logical length of a regular file; 0 for everything else
    std::uint64_t device; // of a regular file or folder; 0 for everything else
    std::uint64_t inode;  // of a regular file or folder; 0 for everything else
    std::uint64_t links;  // names a regular file has (hard links); 0 for everything else
    std::size_t folder;   // the number of the folder it was listed in; the root is 0
    std::size_t number;   // a folder's own number, greater than its parent's; 0 for other kinds
    std::size_t thread;   // which of the walk's threads reports it; the calling thread is 0

    // The entry's whole path. Built on demand: trees may be thousands of levels deep.
    std::string path() const;
};

// The most descriptors a walk holds at once for each of its threads, at any depth.
inline constexpr std::size_t kWalkDescriptorsPerThread = 19;

enum class WalkDecision { proceed, skipContents, stop };

// Where a walk met a problem: opening or reading a folder, reading one entry's status, a folder
// on another mount than the root (not entered), a folder that was replaced while the walk was
// away from it (not entered again).
enum class WalkFailure { openDirectory, readDirectory, readEntry, otherMount, folderReplaced };

struct WalkProblem {
    std::string path;
    PosixError error;
    WalkFailure where;
    std::size_t thread;
    // The number of the folder it concerns: the one that could not be opened, read or reached
    // again; for an entry's status or another mount, the folder that listed it.
    std::size_t folder;
};

// Both are called on every thread of the walk, concurrently; each call says which thread it is.
struct WalkHandlers {
    std::function<WalkDecision(const WalkEntry&)> onEntry;
    std::function<void(const WalkProblem&)> onProblem;
    // Optional: called with each folder's open descriptor (valid during the call only) and
    // number, just before the folder is listed, so that a watch set there misses no change
    // the listing does not see.
    std::function<void(int descriptor, std::size_t folder)> onFolderOpened = nullptr;
};

// Pre-order walk below a root folder (the root itself is not reported): every entry once, each
// folder before its contents, a folder's entries one after the other by one thread. Symbolic
// links are reported and never followed; folders on another mount than the root are reported as
// problems and not entered (bind mounts of the same file system included); problems go to
// `onProblem` and the walk goes on. `stop` from any thread ends the whole walk.
//
// Threads: `threads` in all, the calling thread and helpers joined within the call, started once
// the walk meets a folder that holds more than one folder (so a small tree, or a chain of single
// folders, is walked by the calling thread alone).
// A thread hands a folder to another only while that one waits for work, as an open descriptor,
// so every folder is reached by single names from the root: never by a path text, whatever its
// length, and never through a link.
//
// Descriptors: at most kWalkDescriptorsPerThread per thread whatever the depth. Each thread
// keeps the folders it walks open only near the deepest level it is at; it reaches a shallower
// folder again by single names from the nearest folder it still holds (O_NOFOLLOW), and checks
// that the folder reached is the one it left. Everything opened is closed before the call returns.
//
// Returns false only when the root could not be opened (after reporting it).
bool walkDirectoryTree(const std::string& root, const WalkHandlers& handlers, std::size_t threads = 1);

// The same walk below a folder that is already open: the walk lists exactly that folder, even
// if its path now names another one. `root` is the path text the entries are reported under;
// the descriptor stays the caller's and its reading position is left alone.
bool walkDirectoryTree(int rootDescriptor, const std::string& root, const WalkHandlers& handlers,
                       std::size_t threads = 1);

} // namespace vantora
