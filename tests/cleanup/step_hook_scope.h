#pragma once

#include "cleanup/folder_trail.h"

#include <utility>

namespace vantora::testing {

// A step hook for every trail of the process while it is in scope.
struct StepHookScope {
    explicit StepHookScope(FolderTrail::StepHook hook) { FolderTrail::setStepHookForTesting(std::move(hook)); }
    ~StepHookScope() { FolderTrail::setStepHookForTesting(nullptr); }
    StepHookScope(const StepHookScope&) = delete;
    StepHookScope& operator=(const StepHookScope&) = delete;
};

} // namespace vantora::testing
