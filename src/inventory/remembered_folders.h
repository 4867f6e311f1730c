#pragma once

#include "platform/clock.h"
#include "platform/directory_walk.h"
#include "platform/folder_identity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantora {

// One remembered folder of a cache folder. Its own files and subfolders as last listed, and
// totals over its subtree.
struct RememberedFolder {
    std::string name; // below its parent; empty for the cache folder itself
    RememberedFolder* parent = nullptr;
    std::vector<std::unique_ptr<RememberedFolder>> children;
    std::vector<WalkProblem> problems; // met while opening or listing it
    FolderIdentity identity;           // device and inode; its mount is that of its cache folder
    TimePoint recheckAt;               // when its own entries are listed again, changed or not
    std::uint64_t ownBytes = 0;
    std::uint64_t totalBytes = 0;
    std::int64_t ownFiles = 0;
    std::int64_t totalFiles = 0;
    int watch = -1;
    bool stale = false;         // its own entries must be listed again
    bool staleBelow = false;    // some folder below is stale
    bool unvouched = false;     // no notification covers it: listed on every scan
    bool problemsBelow = false; // it or a folder below has problems

    RememberedFolder() = default;
    RememberedFolder(const RememberedFolder&) = delete;
    RememberedFolder& operator=(const RememberedFolder&) = delete;
    ~RememberedFolder();

    // The totals from its own entries and its subfolders' totals.
    void sumUp();
};

// One cache folder as measured by the last scans.
struct RememberedCacheFolder {
    std::string path;
    std::string resolvedPath; // where mounts are compared, links above it resolved
    FolderIdentity identity;
    std::unique_ptr<RememberedFolder> top; // none: measured whole next time
    TimePoint nextRecheck;                 // the earliest recheckAt in the tree
    bool distrusted = false;               // the notifications cannot vouch for it: measured whole next time
    bool measuredThisScan = false;
};

// The path text of `folder`, from its cache folder's path and the names below it.
std::string pathOf(const std::string& cacheFolderPath, const RememberedFolder& folder);

} // namespace vantora
