#include "cleanup/cleanup_plan.h"

#include "platform/directory_walk.h"
#include "platform/folder_pool.h"
#include "platform/owned_descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <thread>

namespace vantora {
namespace {

// A folder below the root that one thread listed and handed to the other to walk, opened
// from its parent's descriptor so that it is the very folder that was listed. Hand-overs are
// numbered in the order they happen: a folder's own entry is always planned in an earlier
// piece than its contents.
struct HandedFolder {
    OwnedDescriptor descriptor;
    std::string path;
    std::size_t order;
};

// What one thread planned while walking one folder: ranges of that thread's lists.
struct Piece {
    std::size_t order;
    std::size_t filesBegin, filesEnd;
    std::size_t directoriesBegin, directoriesEnd;
    std::size_t errorsBegin, errorsEnd;
};

// One thread's share of a plan. Deques grow without copying what they hold, which keeps the
// peak of plans of millions of entries low.
struct Share {
    std::deque<PlannedFile> files;
    std::deque<std::string> directories;
    std::deque<std::string> errors;
    std::vector<std::size_t> links; // indices into `files`, ascending: planned, never reported
    std::vector<Piece> pieces;
    std::uint64_t bytes = 0;
};

// The walk of one item's folder by two threads: the caller, which alone calls `progress` (at
// once for its own entries, at the end for the helper's), and a helper. Each plans into its
// own share; the shares are put together in hand-over order.
class PlanWalk {
public:
    PlanWalk(const CacheDirectoryHandle& root, const std::string& rootPath, const PlanProgress& progress)
        : root_(root), rootPath_(rootPath), progress_(progress) {}

    void runCaller() {
        // The walk starts from the pinned descriptor, so it lists the very folder the removals
        // will reach, even if the path was swapped for another folder meanwhile.
        walk(root_.descriptor(), rootPath_, 0, caller_);
        while (auto folder = pool_.next({})) walk(folder->descriptor.get(), folder->path, folder->order, caller_);
    }

    void runHelper(std::stop_token stop) {
        while (auto folder = pool_.next(stop)) walk(folder->descriptor.get(), folder->path, folder->order, helper_);
    }

    void fill(CleanupPlan& plan) {
        std::vector<std::pair<const Piece*, Share*>> pieces;
        for (Share* share : {&caller_, &helper_})
            for (const Piece& piece : share->pieces) pieces.emplace_back(&piece, share);
        std::ranges::sort(pieces, {}, [](const auto& entry) { return entry.first->order; });

        plan.files.reserve(caller_.files.size() + helper_.files.size());
        plan.directories.reserve(caller_.directories.size() + helper_.directories.size());
        for (const auto& [piece, share] : pieces) {
            for (std::size_t index = piece->filesBegin; index < piece->filesEnd; ++index) {
                plan.files.push_back(std::move(share->files[index]));
                const PlannedFile& file = plan.files.back();
                if (share == &helper_ && progress_ && !std::ranges::binary_search(share->links, index))
                    progress_(plan.pathOf(file), file.bytes);
            }
            std::move(share->directories.begin() + std::ptrdiff_t(piece->directoriesBegin),
                      share->directories.begin() + std::ptrdiff_t(piece->directoriesEnd),
                      std::back_inserter(plan.directories));
            std::move(share->errors.begin() + std::ptrdiff_t(piece->errorsBegin),
                      share->errors.begin() + std::ptrdiff_t(piece->errorsEnd), std::back_inserter(plan.errors));
        }
        plan.bytes = caller_.bytes + helper_.bytes;
    }

private:
    void walk(int folder, const std::string& path, std::size_t order, Share& share) {
        Piece piece{order, share.files.size(), 0, share.directories.size(), 0, share.errors.size(), 0};
        walkDirectoryTree(folder, path,
                          {[&](const WalkEntry& entry) { return visit(entry, share); },
                           [&](std::string_view where, PosixError error, WalkFailure) {
                               share.errors.push_back(problemLine(std::string(where), error.description()));
                           }});
        piece.filesEnd = share.files.size();
        piece.directoriesEnd = share.directories.size();
        piece.errorsEnd = share.errors.size();
        share.pieces.push_back(piece);
    }

    WalkDecision visit(const WalkEntry& entry, Share& share) {
        // Links are planned as themselves and never entered (the walk does not enter them either).
        const WalkDecision decision =
            entry.kind == EntryKind::symbolicLink ? WalkDecision::skipContents : WalkDecision::proceed;
        // Every entry goes through the handle's guard; its answer is the path that is kept.
        auto relative = root_.relativePath(entry.path);
        if (!relative) {
            share.errors.push_back(problemLine(std::string(entry.path), relative.error().description()));
            return decision;
        }
        switch (entry.kind) {
        case EntryKind::directory:
            share.directories.push_back(std::move(*relative));
            if (pool_.someoneWaits() && handOver(entry)) return WalkDecision::skipContents;
            break;
        case EntryKind::symbolicLink:
            share.links.push_back(share.files.size());
            share.files.push_back({std::move(*relative), 0});
            break;
        case EntryKind::regularFile:
        case EntryKind::other:
            share.files.push_back({std::move(*relative), entry.size});
            share.bytes += entry.size;
            if (&share == &caller_ && progress_) progress_(entry.path, entry.size);
            break;
        }
        return decision;
    }

    // Whether the folder went to the other thread; if it cannot be opened here, the walk's own
    // attempt reports why.
    bool handOver(const WalkEntry& entry) {
        const int descriptor =
            ::openat(entry.folderDescriptor, std::string(entry.name).c_str(), CacheDirectoryHandle::kFolderFlags);
        if (descriptor < 0) return false;
        pool_.handOver({OwnedDescriptor(descriptor), std::string(entry.path), nextOrder_.fetch_add(1)});
        return true;
    }

    const CacheDirectoryHandle& root_;
    const std::string& rootPath_;
    const PlanProgress& progress_;
    FolderPool<HandedFolder> pool_;
    std::atomic<std::size_t> nextOrder_{1};
    Share caller_;
    Share helper_;
};

} // namespace

CleanupPlan makeCleanupPlan(const CacheItem& item, const PlanProgress& progress) {
    CleanupPlan plan;
    plan.item = item;
    const auto recordProblem = [&plan](const PosixError& error) {
        plan.errors.push_back(problemLine(plan.item.path, error.description()));
    };

    auto status = statNoFollow(item.path);
    if (!status) {
        recordProblem(status.error());
        return plan;
    }
    // Only a real folder is ever cleared; a link or a file in its place is left alone.
    if (status->kind != EntryKind::directory) {
        recordProblem(PosixError::fromCode(EPERM));
        return plan;
    }
    auto handle = CacheDirectoryHandle::open(item.path);
    if (!handle) {
        recordProblem(handle.error());
        return plan;
    }
    plan.directoryHandle = std::move(*handle);

    PlanWalk walk(*plan.directoryHandle, plan.item.path, progress);
    {
        // The helper is joined when this block ends, also if the caller's part throws: the
        // jthread asks it to stop, which wakes it from waiting for a folder.
        std::jthread helper([&walk](std::stop_token stop) { walk.runHelper(std::move(stop)); });
        walk.runCaller();
    }
    walk.fill(plan);
    return plan;
}

} // namespace vantora
