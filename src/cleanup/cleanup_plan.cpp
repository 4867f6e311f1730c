#include "cleanup/cleanup_plan.h"

#include "platform/directory_walk.h"

#include <cerrno>
#include <deque>

namespace vantora {
namespace {

// Plans can list millions of entries. A deque grows without copying what it holds, and the
// final vector is allocated once at its exact size, so the peak stays near two slots per entry
// instead of the three a doubling vector needs while it grows.
template <typename T> std::vector<T> exactVector(std::deque<T>& items) {
    std::vector<T> result;
    result.reserve(items.size());
    while (!items.empty()) {
        result.push_back(std::move(items.front()));
        items.pop_front();
    }
    return result;
}

} // namespace

CleanupPlan makeCleanupPlan(const CacheItem& item, const PlanProgress& progress) {
    CleanupPlan plan;
    plan.item = item;
    const auto recordProblem = [&plan](std::string_view path, const PosixError& error) {
        plan.errors.push_back(problemLine(std::string(path), error.description()));
    };

    auto status = statNoFollow(item.path);
    if (!status) {
        recordProblem(item.path, status.error());
        return plan;
    }
    // Only a real folder is ever cleared; a link or a file in its place is left alone.
    if (status->kind != EntryKind::directory) {
        recordProblem(item.path, PosixError::fromCode(EPERM));
        return plan;
    }
    auto handle = CacheDirectoryHandle::open(item.path);
    if (!handle) {
        recordProblem(item.path, handle.error());
        return plan;
    }
    plan.directoryHandle = std::move(*handle);
    const CacheDirectoryHandle& root = *plan.directoryHandle;

    std::deque<PlannedFile> files;
    std::deque<std::string> directories;
    const auto onEntry = [&](const WalkEntry& entry) {
        // Links are planned as themselves and never entered (the walk does not enter them either).
        const WalkDecision decision =
            entry.kind == EntryKind::symbolicLink ? WalkDecision::skipContents : WalkDecision::proceed;
        // Every entry goes through the handle's guard; its answer is the path that is kept.
        auto relative = root.relativePath(entry.path);
        if (!relative) {
            recordProblem(entry.path, relative.error());
            return decision;
        }
        switch (entry.kind) {
        case EntryKind::directory: directories.push_back(std::move(*relative)); break;
        case EntryKind::symbolicLink: files.push_back({std::move(*relative), 0}); break;
        case EntryKind::regularFile:
        case EntryKind::other:
            files.push_back({std::move(*relative), entry.size});
            plan.bytes += entry.size;
            if (progress) progress(entry.path, entry.size);
            break;
        }
        return decision;
    };
    const auto onError = [&](std::string_view path, PosixError error, WalkFailure) { recordProblem(path, error); };
    // The walk starts from the pinned descriptor, so it lists the very folder the removals will
    // reach, even if the path was swapped for another folder meanwhile.
    walkDirectoryTree(root.descriptor(), item.path, {onEntry, onError});

    plan.files = exactVector(files);
    plan.directories = exactVector(directories);
    return plan;
}

} // namespace vantora
