#pragma once

#include "cleanup/cleanup_plan.h"
#include "cleanup/folder_trail.h"
#include "cleanup/removal_failure.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace vantora {

// Removes the planned folders below the root of `plan` that are empty now, deepest first, through
// one FolderTrail; a folder that still holds entries stays, and so does one that was replaced
// since planning. `afterEach` runs after each folder tried; stops early once `abandoned` is set.
// Returns the folders that could not be removed or reached, in plan order, each once; what is
// gone already (another clear was quicker) is no failure.
std::vector<RemovalFailure> removeEmptyFolders(const CleanupPlan& plan,
                                               const std::function<void(std::size_t folder)>& afterEach,
                                               const std::atomic<bool>& abandoned);

// The same through `trail`, a trail of `plan` wherever it is (the one that removed the files, say).
std::vector<RemovalFailure> removeEmptyFolders(FolderTrail& trail, const CleanupPlan& plan,
                                               const std::function<void(std::size_t folder)>& afterEach,
                                               const std::atomic<bool>& abandoned);

} // namespace vantora
