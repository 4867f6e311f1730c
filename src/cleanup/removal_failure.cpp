/*
 * Puts the failures of a clear into one ordered list without repeats and words each of them as a
 * problem line.
 */
#include "cleanup/removal_failure.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace vantora {

void sortAndDropRepeats(std::vector<RemovalFailure>& failures) {
    // An empty optional orders before one with a value, so a folder's own failure comes ahead of
    // its files' failures. The error is left out: two failures at one place count as one.
    const auto place = [](const RemovalFailure& failure) { return std::tuple(failure.folder, failure.file); };
    std::ranges::sort(failures, {}, place);
    // `unique` drops only neighbours, so the sort must come first.
    const auto repeats =
        std::ranges::unique(failures, [&](const auto& a, const auto& b) { return place(a) == place(b); });
    failures.erase(repeats.begin(), repeats.end());
}

std::string problemLineOf(const CleanupPlan& plan, const RemovalFailure& failure) {
    if (failure.file) return problemLine(plan.pathOf(plan.files[*failure.file]), failure.error.description());
    const std::string path = plan.pathOfFolder(failure.folder);
    switch (failure.error.code) {
    case EXDEV: return problemLine(path, std::string(kOtherMountProblem));
    // Moved or replaced since this clear measured it: told as the root is when pinned.
    case ESTALE: return problemLine(path, std::string(kNotTheMeasuredFolder));
    default: return problemLine(path, failure.error.description());
    }
}

} // namespace vantora
