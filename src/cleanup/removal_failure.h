#pragma once

#include "cleanup/cleanup_plan.h"
#include "platform/posix_error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

inline constexpr std::string_view kOtherMountProblem = "another file system is mounted here; not cleared";

// A planned entry that could not be removed: one file, or a folder that could not be reached or
// was moved, replaced or mounted over during the clear, whose entries were all left alone.
struct RemovalFailure {
    std::size_t folder;              // the folder concerned, or the file's folder
    std::optional<std::size_t> file; // into the plan's files; none for a whole folder
    PosixError error;

    friend bool operator==(const RemovalFailure&, const RemovalFailure&) = default;
};

// In plan order, each failure once (several threads may have met the same folder).
void sortAndDropRepeats(std::vector<RemovalFailure>& failures);

// "path: what happened", the problem line of a clear.
std::string problemLineOf(const CleanupPlan& plan, const RemovalFailure& failure);

} // namespace vantora
