#pragma once

#include "cleanup/cache_directory_handle.h"
#include "inventory/cache_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// One entry to remove with `removeFile`. Its absolute path is the item's path, "/" and the
// relative path; it is derived, not stored, to keep plans of millions of files small.
struct PlannedFile {
    std::string relativePath;
    std::uint64_t bytes = 0;
};

// What a clear will remove below one cache item, and the problems met while planning.
struct CleanupPlan {
    CacheItem item;
    std::vector<PlannedFile> files;
    std::vector<std::string> directories;                        // relative paths, parents before children
    std::shared_ptr<const CacheDirectoryHandle> directoryHandle; // null when the root was refused
    std::uint64_t bytes = 0;
    std::vector<std::string> errors;

    std::string pathOf(const PlannedFile& file) const { return item.path + "/" + file.relativePath; }
};

// Called for every planned entry that is neither a folder nor a symbolic link, with its path
// and planned bytes.
using PlanProgress = std::function<void(std::string_view path, std::uint64_t bytes)>;

// Walks the item's folder once, on the calling thread and a helper joined before returning
// (hidden entries included, links never entered, every folder listed before its contents).
// `progress` runs on the calling thread only. Never deletes and never fails as a whole: every
// problem becomes one line in the plan.
CleanupPlan makeCleanupPlan(const CacheItem& item, const PlanProgress& progress);

} // namespace vantora
