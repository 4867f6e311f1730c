#pragma once

#include "platform/owned_descriptor.h"
#include "platform/posix_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace vantora {

// The only way anything is deleted: one cache root pinned as an open directory descriptor,
// and removals below it that walk from that descriptor one name at a time, never following a
// symbolic link and never accepting a path that could leave the root. Nothing in it changes
// once it is open, so several threads may plan and remove through one handle at once.
class CacheDirectoryHandle {
public:
    // Pins `root` (O_NOFOLLOW | O_DIRECTORY): a root that is a link or not a folder is refused,
    // and one that holds a NUL fails with EINVAL.
    static PosixResult<std::shared_ptr<const CacheDirectoryHandle>> open(const std::string& root);

    CacheDirectoryHandle(const CacheDirectoryHandle&) = delete;
    CacheDirectoryHandle& operator=(const CacheDirectoryHandle&) = delete;

    // Removes one non-folder entry (a link itself, never its target); returns the logical
    // length it had just before removal (0 for anything but a regular file).
    PosixResult<std::uint64_t> removeFile(std::string_view relative) const;

    // Removes one empty folder; a folder that still holds entries stays and is not an error.
    PosixResult<void> removeEmptyDirectory(std::string_view relative) const;

    int descriptor() const { return descriptor_.get(); }

    // Test seam: called between the steps of a removal's walk with the name about to be opened
    // (or acted on), so that tests can change the tree at the worst moment.
    using StepHook = std::function<void(std::string_view name)>;
    static void setStepHookForTesting(StepHook hook);

private:
    explicit CacheDirectoryHandle(OwnedDescriptor descriptor);

    // Runs `action(parent descriptor, last name)` after walking to the parent one name at a time
    // from the root's descriptor, which it never closes; every descriptor it opens is closed again.
    template <typename Action>
    auto withParent(std::string_view relative, Action&& action) const
        -> std::invoke_result_t<Action&, int, const char*>;

    OwnedDescriptor descriptor_;
};

} // namespace vantora
