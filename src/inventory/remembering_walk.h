#pragma once

#include "inventory/folder_watchers.h"
#include "inventory/remembered_folders.h"
#include "inventory/scan_context.h"
#include "inventory/sizing_progress.h"
#include "platform/directory_walk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantora {

// What one walk listed.
struct ListedFolders {
    std::vector<RememberedFolder*> folders; // built or listed again, summed up; each before the one above it
    std::uint64_t listings = 0;             // folders opened to be listed
};

// One walk below a remembered folder that builds remembered folders: the whole tree of a cache
// folder, or one folder listed again, whose unchanged subfolders are kept and whose new ones are
// walked whole. Each folder is watched just before it is listed; the folders the walk drops let
// go of their watches.
class RememberingWalk {
public:
    // `progress` (optional) counts the files met.
    RememberingWalk(FolderWatchers& watchers, const ScanContext& context, RememberedFolder& start,
                    SizingProgress* progress);

    WalkHandlers handlers();

    // After the walk: drops what the walk left behind, sums up the new folders and tells which
    // were listed.
    ListedFolders finish();

private:
    WalkDecision visit(const WalkEntry& entry);
    void noteProblem(const WalkProblem& problem);
    void opened(int descriptor, std::size_t number);
    RememberedFolder& folderOf(std::size_t number, std::size_t thread);

    FolderWatchers& watchers_;
    const ScanContext& context_;
    RememberedFolder& start_;
    SizingProgress* progress_;
    std::unordered_map<std::string, std::unique_ptr<RememberedFolder>> previous_; // the start's subfolders before
    std::mutex lock_;
    std::unordered_map<std::size_t, RememberedFolder*> byNumber_; // guarded by lock_
    std::unordered_set<std::size_t> opened_;                      // guarded by lock_
    std::array<std::pair<std::size_t, RememberedFolder*>, SizingProgress::kThreads> last_;
};

} // namespace vantora
