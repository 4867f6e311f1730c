#include "cleanup/cache_directory_handle.h"

#include "platform/folder_identity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

// The hook is set by tests before a clear starts and read by the worker; the flag keeps the
// unset case to one atomic load, and the shared pointer keeps a hook alive while it runs.
std::atomic<bool> stepHookInstalled{false};
std::mutex stepHookLock;
std::shared_ptr<const CacheDirectoryHandle::StepHook> stepHook; // guarded by stepHookLock

void runStepHook(std::string_view name) {
    if (!stepHookInstalled.load(std::memory_order_acquire)) return;
    std::shared_ptr<const CacheDirectoryHandle::StepHook> hook;
    {
        std::lock_guard hold(stepHookLock);
        hook = stepHook;
    }
    if (hook) (*hook)(name);
}

// Whether `relative` names an entry strictly below the root without any way out of it. A NUL
// is refused too: the system calls would cut the name there, and "..\0x" would become "..".
bool isWalkable(std::string_view relative) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view name = relative.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) return false;
        if (end == relative.size()) return true;
        start = end + 1;
    }
}

std::unexpected<PosixError> lastError() {
    return std::unexpected(PosixError::fromErrno());
}

} // namespace

CacheDirectoryHandle::CacheDirectoryHandle(OwnedDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

PosixResult<std::shared_ptr<const CacheDirectoryHandle>> CacheDirectoryHandle::open(const std::string& root) {
    // A NUL is refused too: the system call would stop there and pin a folder above the one named.
    PosixResult<OwnedDescriptor> opened = openFolder(root);
    if (!opened) return std::unexpected(opened.error());
    return std::shared_ptr<const CacheDirectoryHandle>(new CacheDirectoryHandle(std::move(*opened)));
}

template <typename Action>
auto CacheDirectoryHandle::withParent(std::string_view relative, Action&& action) const
    -> std::invoke_result_t<Action&, int, const char*> {
    if (!isWalkable(relative)) return std::unexpected(PosixError::fromCode(EINVAL));

    // One buffer for every name: each "/" becomes the end of the name before it.
    std::string names(relative);
    // The walk starts at the pinned descriptor itself: it is only ever passed to *at() calls,
    // never closed here, so it needs no duplicate. Each folder opened below it is owned.
    int current = descriptor_.get();
    OwnedDescriptor opened(-1);

    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', start)) {
        names[slash] = '\0';
        const char* name = names.c_str() + start;
        runStepHook(name);
        PosixResult<OwnedDescriptor> child = openFolderBelow(current, name);
        if (!child) return std::unexpected(child.error());
        opened = std::move(*child);
        current = opened.get();
        start = slash + 1;
    }
    const char* last = names.c_str() + start;
    runStepHook(last);
    return action(current, last);
}

PosixResult<std::uint64_t> CacheDirectoryHandle::removeFile(std::string_view relative) const {
    return withParent(relative, [](int parent, const char* name) -> PosixResult<std::uint64_t> {
        struct stat info {};
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
        if (S_ISDIR(info.st_mode)) return std::unexpected(PosixError::fromCode(EISDIR));
        const std::uint64_t bytes = S_ISREG(info.st_mode) && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
        if (::unlinkat(parent, name, 0) != 0) return lastError();
        return bytes;
    });
}

PosixResult<void> CacheDirectoryHandle::removeEmptyDirectory(std::string_view relative) const {
    return withParent(relative, [](int parent, const char* name) -> PosixResult<void> {
        if (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOTEMPTY || errno == EEXIST) return {};
        return lastError();
    });
}

void CacheDirectoryHandle::setStepHookForTesting(StepHook hook) {
    std::lock_guard hold(stepHookLock);
    stepHook = hook ? std::make_shared<const StepHook>(std::move(hook)) : nullptr;
    stepHookInstalled.store(stepHook != nullptr, std::memory_order_release);
}

} // namespace vantora
