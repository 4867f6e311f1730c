#pragma once

#include "cleanup/cache_directory_handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantora {

// A folder below the root, named within the folder it is in. Entries store a name and their
// folder's index, not a path, so that a plan's memory grows with its entries, not with their depth.
struct PlannedFolder {
    std::size_t parent = 0; // index into the plan's folders; 0 is the root itself
    std::string name;
};

// One entry to remove with `removeFile`: anything but a folder (links are removed as themselves).
struct PlannedFile {
    std::size_t folder = 0; // index into the plan's folders
    std::string name;
    std::uint64_t bytes = 0;
};

// What a clear will remove below one cache folder, and the problems met while planning.
struct CleanupPlan {
    std::string root;
    std::vector<PlannedFile> files;
    // folders[0] stands for the root, which is never removed; every folder comes after the one it
    // is in, so removing them from the back empties each folder before its parent.
    std::vector<PlannedFolder> folders;
    std::shared_ptr<const CacheDirectoryHandle> directoryHandle; // null when the root was refused
    std::uint64_t bytes = 0;
    std::vector<std::string> errors;

    // The path below the root, written into `out` (which keeps its capacity for the next call).
    void relativePathOf(std::size_t folder, std::string_view name, std::string& out) const;
    std::string relativePathOf(const PlannedFile& file) const;
    std::string relativePathOfFolder(std::size_t folder) const;
    std::string pathOf(const PlannedFile& file) const { return root + "/" + relativePathOf(file); }
    std::string pathOfFolder(std::size_t folder) const { return root + "/" + relativePathOfFolder(folder); }
};

// Hears of every planned entry that is neither a folder nor a symbolic link: its planned bytes,
// and its path when asked, since the path of an entry thousands of levels deep is costly to build.
using PlanProgress = std::function<void(std::uint64_t bytes, const std::function<std::string()>& path)>;

// Walks the folder `root` once from its pinned descriptor, on the calling thread and a helper
// joined before returning (hidden entries included, links never entered, folders on other mounts
// left alone and reported). `progress` runs on the calling thread only. Never deletes and never
// fails as a whole: every problem becomes one line in the plan.
CleanupPlan makeCleanupPlan(const std::string& root, const PlanProgress& progress);

} // namespace vantora
