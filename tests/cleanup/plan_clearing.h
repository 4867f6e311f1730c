#pragma once

#include "cleanup/cleanup_plan.h"
#include "cleanup/empty_folder_removal.h"
#include "cleanup/parallel_file_removal.h"
#include "support/measured_identity.h"

#include <atomic>
#include <string>
#include <vector>

namespace vantora::testing {

// For a removal that finds no file in use.
inline const OpenFiles kNothingInUse;

// The plan of the folder `root`, as measured now.
inline CleanupPlan planOf(const std::string& root) {
    return makeCleanupPlan(root, measuredIdentity(root), nullptr);
}

// What a clear does with a plan: its files on `threads` threads, then its folders deepest first.
// Returns the failures of both, in plan order, each once.
inline std::vector<RemovalFailure> clearPlan(const CleanupPlan& plan, std::size_t threads = 1) {
    ParallelFileRemoval removal(plan, threads, kNothingInUse);
    const std::atomic<bool> abandoned{false};
    removal.run([](const PlannedFile&) {}, abandoned);
    std::vector<RemovalFailure> failures = removal.failures();
    const auto folders = removeEmptyFolders(removal.callerTrail(), plan, nullptr, abandoned);
    failures.insert(failures.end(), folders.begin(), folders.end());
    sortAndDropRepeats(failures);
    return failures;
}

} // namespace vantora::testing
