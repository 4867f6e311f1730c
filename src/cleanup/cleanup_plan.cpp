#include "cleanup/cleanup_plan.h"

#include "platform/directory_walk.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>

namespace vantora {
namespace {

constexpr std::size_t kThreads = 2;

// One thread's share of a plan. Deques grow without copying what they hold, which keeps the
// peak of plans of millions of entries low.
struct Share {
    std::deque<PlannedFile> files;
    std::deque<std::pair<std::size_t, PlannedFolder>> folders; // with the walk's folder numbers
    std::deque<std::string> errors;
    std::vector<std::size_t> links; // indices into `files`, ascending: planned, never reported
    std::uint64_t bytes = 0;
};

std::string problemText(const WalkProblem& problem) {
    if (problem.where == WalkFailure::otherMount) return "another file system is mounted here; not cleared";
    return problem.error.description();
}

// The walk of one item's folder by two threads: the caller, which alone calls `progress` (at
// once for its own entries, at the end for the helper's), and a helper. Each plans into its own
// share; the walk's folder numbers put the folders back in order.
class PlanWalk {
public:
    explicit PlanWalk(const PlanProgress& progress) : progress_(progress) {}

    WalkHandlers handlers() {
        return {[this](const WalkEntry& entry) {
                    visit(entry, shares_[entry.thread]);
                    return WalkDecision::proceed;
                },
                [this](const WalkProblem& problem) {
                    shares_[problem.thread].errors.push_back(problemLine(problem.path, problemText(problem)));
                }};
    }

    void fill(CleanupPlan& plan) {
        std::size_t folderCount = 1;
        for (const Share& share : shares_)
            for (const auto& [number, folder] : share.folders) folderCount = std::max(folderCount, number + 1);
        plan.folders.resize(folderCount);
        for (Share& share : shares_)
            for (auto& [number, folder] : share.folders) plan.folders[number] = std::move(folder);

        plan.files.reserve(shares_[0].files.size() + shares_[1].files.size());
        for (Share& share : shares_) {
            const bool reported = &share == &shares_[0];
            for (std::size_t index = 0; index < share.files.size(); ++index) {
                plan.files.push_back(std::move(share.files[index]));
                const PlannedFile& file = plan.files.back();
                if (!reported && progress_ && !std::ranges::binary_search(share.links, index))
                    progress_(file.bytes, [&] { return plan.pathOf(file); });
            }
            std::ranges::move(share.errors, std::back_inserter(plan.errors));
            plan.bytes = saturatingAdd(plan.bytes, share.bytes);
        }
    }

private:
    void visit(const WalkEntry& entry, Share& share) {
        switch (entry.kind) {
        case EntryKind::directory:
            share.folders.push_back({entry.number, {entry.folder, std::string(entry.name)}});
            break;
        case EntryKind::symbolicLink:
            // Planned as itself: the walk never enters a link.
            share.links.push_back(share.files.size());
            share.files.push_back({entry.folder, std::string(entry.name), 0});
            break;
        case EntryKind::regularFile:
        case EntryKind::other:
            share.files.push_back({entry.folder, std::string(entry.name), entry.size});
            share.bytes = saturatingAdd(share.bytes, entry.size);
            if (entry.thread == 0 && progress_) progress_(entry.size, [&] { return entry.path(); });
            break;
        }
    }

    const PlanProgress& progress_;
    std::array<Share, kThreads> shares_;
};

} // namespace

void CleanupPlan::relativePathOf(std::size_t folder, std::string_view name, std::string& out) const {
    std::size_t length = name.size();
    for (std::size_t at = folder; at != 0; at = folders[at].parent) length += folders[at].name.size() + 1;
    out.resize(length);
    // Written from the end, since the chain of folders runs from the entry up to the root.
    std::size_t end = length - name.size();
    std::ranges::copy(name, out.begin() + std::ptrdiff_t(end));
    for (std::size_t at = folder; at != 0; at = folders[at].parent) {
        out[--end] = '/';
        end -= folders[at].name.size();
        std::ranges::copy(folders[at].name, out.begin() + std::ptrdiff_t(end));
    }
}

std::string CleanupPlan::relativePathOf(const PlannedFile& file) const {
    std::string path;
    relativePathOf(file.folder, file.name, path);
    return path;
}

std::string CleanupPlan::relativePathOfFolder(std::size_t folder) const {
    std::string path;
    relativePathOf(folders[folder].parent, folders[folder].name, path);
    return path;
}

CleanupPlan makeCleanupPlan(const std::string& root, const PlanProgress& progress) {
    CleanupPlan plan;
    plan.root = root;
    plan.folders.resize(1);
    const auto recordProblem = [&plan](const PosixError& error) {
        plan.errors.push_back(problemLine(plan.root, error.description()));
    };

    auto status = statNoFollow(root);
    if (!status) {
        recordProblem(status.error());
        return plan;
    }
    // Only a real folder is ever cleared; a link or a file in its place is left alone.
    if (status->kind != EntryKind::directory) {
        recordProblem(PosixError::fromCode(EPERM));
        return plan;
    }
    auto handle = CacheDirectoryHandle::open(root);
    if (!handle) {
        recordProblem(handle.error());
        return plan;
    }
    plan.directoryHandle = std::move(*handle);

    // The walk starts from the pinned descriptor, so it lists the very folder the removals will
    // reach, even if the path was swapped for another folder meanwhile.
    PlanWalk walk(progress);
    walkDirectoryTree(plan.directoryHandle->descriptor(), plan.root, walk.handlers(), kThreads);
    walk.fill(plan);
    return plan;
}

} // namespace vantora
