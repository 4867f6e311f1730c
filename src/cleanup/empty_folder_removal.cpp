/*
 * Visits the plan's folders from last to first, has the trail reach each one's parent, removes the
 * child there, and sorts the collected failures at the end.
 */
#include "cleanup/empty_folder_removal.h"

#include <cerrno>

namespace vantora {

std::vector<RemovalFailure> removeEmptyFolders(const CleanupPlan& plan,
                                               const std::function<void(std::size_t folder)>& afterEach,
                                               const std::atomic<bool>& abandoned) {
    FolderTrail trail(plan);
    return removeEmptyFolders(trail, plan, afterEach, abandoned);
}

std::vector<RemovalFailure> removeEmptyFolders(FolderTrail& trail, const CleanupPlan& plan,
                                               const std::function<void(std::size_t folder)>& afterEach,
                                               const std::atomic<bool>& abandoned) {
    std::vector<RemovalFailure> failures;
    // From the back: every folder comes after the one it is in, so each is emptied first.
    for (std::size_t folder = plan.folders.size(); folder-- > 1;) {
        if (abandoned.load()) break;
        if (trail.reachOrLeaveAlone(plan.folders[folder].parent, failures)) {
            if (auto removed = trail.removeEmptyFolder(folder); !removed && removed.error().code != ENOENT)
                failures.push_back({folder, std::nullopt, removed.error()});
        }
        // Also runs for folders left alone or failed, so a full pass calls it folders.size() - 1
        // times.
        if (afterEach) afterEach(folder);
    }
    // A replaced folder can fail twice: as the parent its children need, and again on its own
    // turn.
    sortAndDropRepeats(failures);
    return failures;
}

} // namespace vantora
