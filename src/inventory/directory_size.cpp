/*
 * Measures a folder through the scan's incremental sizer where there is one, otherwise by walking
 * the whole tree. During that walk the handlers count regular files and set problems aside by
 * thread number. The context gets the warnings only once the walk has returned, from the calling
 * thread.
 */
#include "directory_size.h"

#include "inventory/incremental_sizer.h"
#include "inventory/sizing_progress.h"

#include <array>
#include <cerrno>
#include <vector>

namespace vantora {

bool isSizingWarning(const WalkProblem& problem) {
    // ENOENT is silent only for a failed entry read; from any other step it still warns.
    return problem.where != WalkFailure::readEntry || problem.error.code != ENOENT;
}

void addSizingWarning(ScanContext& context, const WalkProblem& problem) {
    if (problem.where == WalkFailure::otherMount)
        context.addWarning(problem.path, "another file system is mounted here; not measured");
    else
        context.addWarning(problem.path, problem.error);
}

std::uint64_t directorySize(ScanContext& context, const std::string& path, const std::optional<FolderIdentity>& seen) {
    // Only the sizer uses `seen`; the whole walk reads the status of `path` itself.
    if (IncrementalSizer* sizer = context.incrementalSizer()) return sizer->measure(context, path, seen);
    return wholeDirectorySize(context, path);
}

std::uint64_t wholeDirectorySize(ScanContext& context, const std::string& path) {
    if (context.isCancelled()) return 0;
    const auto root = statNoFollow(path);
    if (!root) return 0; // missing or unreachable: nothing to measure, nothing to warn about
    // A link at `path` counts 0 even if it leads to a full folder.
    if (root->kind == EntryKind::symbolicLink) return 0;
    if (root->kind != EntryKind::directory) return root->size;

    SizingProgress progress(context, path);
    // One list per walking thread, so that the handlers append without a lock.
    std::array<std::vector<WalkProblem>, SizingProgress::kThreads> problems;
    const WalkHandlers handlers{[&](const WalkEntry& entry) {
                                    if (context.isCancelled()) return WalkDecision::stop;
                                    if (entry.kind == EntryKind::regularFile) progress.count(entry.thread, entry.size);
                                    return WalkDecision::proceed;
                                },
                                [&](const WalkProblem& problem) {
                                    if (isSizingWarning(problem)) problems[problem.thread].push_back(problem);
                                }};
    walkDirectoryTree(path, handlers, SizingProgress::kThreads);
    progress.finish();
    // Warnings come out grouped by thread, not in the order they were met.
    for (const auto& threadProblems : problems)
        for (const WalkProblem& problem : threadProblems) addSizingWarning(context, problem);
    return progress.bytes();
}

} // namespace vantora
