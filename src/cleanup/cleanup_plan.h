#pragma once

#include "cleanup/cache_directory_handle.h"
#include "platform/file_name_filter.h"
#include "platform/folder_identity.h"
#include "platform/open_files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// A folder below the root, named within the folder it is in. Entries store a name and their
// folder's index, not a path, so that a plan's memory grows with its entries, not with their depth.
struct PlannedFolder {
    std::size_t parent = 0; // index into the plan's folders; 0 is the root itself
    std::string name;
    FolderIdentity identity; // the folder that was planned: removals accept no other in its place
    std::size_t end = 0;     // the folders inside it, at any depth, are those after it up to `end`
};

// One entry to remove with `removeFile`: anything but a folder (links are removed as themselves).
struct PlannedFile {
    std::size_t folder = 0; // index into the plan's folders
    std::string name;
    std::uint64_t bytes = 0;
    FileIdentity identity; // of a regular file as listed, so that one held open is known; none otherwise
};

// Whether a program holds `file` open, by what the listing saw: only a regular file can be.
inline bool isHeldOpen(const PlannedFile& file, const OpenFiles& openFiles) {
    return file.identity.inode != 0 && openFiles.contains(file.identity);
}

// What a clear will remove below one cache folder, and the problems met while planning.
struct CleanupPlan {
    std::string root;
    // Grouped by folder, in the order of `folders`.
    std::vector<PlannedFile> files;
    // folders[0] stands for the root, which is never removed. Depth first: every folder is followed
    // by all the folders inside it, so removing them from the back empties each before its parent,
    // and going through them in either order moves across the tree a bounded number of times.
    std::vector<PlannedFolder> folders;
    std::shared_ptr<const CacheDirectoryHandle> directoryHandle; // null when the root was refused
    std::uint64_t bytes = 0;
    std::vector<std::string> errors;

    // The path below the root, written into `out` (which keeps its capacity for the next call).
    void relativePathOf(std::size_t folder, std::string_view name, std::string& out) const;
    std::string relativePathOf(const PlannedFile& file) const;
    std::string relativePathOfFolder(std::size_t folder) const;
    std::string pathOf(const PlannedFile& file) const { return root + "/" + relativePathOf(file); }
    std::string pathOfFolder(std::size_t folder) const {
        return folder == 0 ? root : root + "/" + relativePathOfFolder(folder);
    }
    // Whether `folder` is `outer` or lies inside it.
    bool isWithin(std::size_t folder, std::size_t outer) const {
        return outer <= folder && folder < folders[outer].end;
    }
};

// Hears of every planned entry that is neither a folder nor a symbolic link: its planned bytes,
// and its path when asked, since the path of an entry thousands of levels deep is costly to build.
using PlanProgress = std::function<void(std::uint64_t bytes, const std::function<std::string()>& path)>;

// The problem of a folder that is not the one that was measured: a root when pinned, any folder
// while it is cleared.
inline constexpr std::string_view kNotTheMeasuredFolder = "moved or replaced since it was measured; left alone";

// Pins the folder `root` and walks it once from that descriptor, on the calling thread and
// helpers joined before returning, one for each core as far as the descriptors allow
// (clearThreads, clearDescriptorBudget; hidden entries included, links never entered, folders on
// other mounts left alone and reported). `progress` runs on the calling thread only. Never deletes and
// never fails as a whole: every problem becomes one line in the plan. The root is refused, with
// one line and no handle, unless it is the folder `measured` (device and inode) and none of the
// forbidden roots. With name patterns in `files`, only the files they select are planned, and
// only problems that may hide one of them are told; the folders in the root are never entered.
CleanupPlan makeCleanupPlan(const std::string& root, const FolderIdentity& measured, const PlanProgress& progress,
                            const FileNameFilter& files = {});

} // namespace vantora
