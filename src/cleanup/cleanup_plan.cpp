#include "cleanup/cleanup_plan.h"

#include "cleanup/clear_resources.h"
#include "cleanup/forbidden_roots.h"
#include "cleanup/removal_failure.h"
#include "platform/directory_walk.h"
#include "platform/home_folder.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <numeric>

namespace vantora {
namespace {

// As many as the descriptors allowed to one step of a clear let walk at once.
std::size_t walkThreads() {
    return std::max<std::size_t>(std::min(clearThreads(), clearDescriptorBudget() / kWalkDescriptorsPerThread), 1);
}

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
    if (problem.where == WalkFailure::otherMount) return std::string(kOtherMountProblem);
    return problem.error.description();
}

// An entry or folder gone between its listing and its turn (another clear was quicker): nothing
// to plan, and no problem.
bool isGoneAlready(const WalkProblem& problem) {
    return problem.error.code == ENOENT &&
           (problem.where == WalkFailure::readEntry || problem.where == WalkFailure::openDirectory);
}

// The place of each walked folder (by the walk's number) in depth-first order, children in the
// order the walk numbered them. `parent` of each folder is a walk number here.
std::vector<std::size_t> depthFirstIndex(const std::vector<PlannedFolder>& walked) {
    const std::size_t count = walked.size();
    std::vector<std::size_t> firstChild(count + 1, 0);
    for (std::size_t number = 1; number < count; ++number) ++firstChild[walked[number].parent + 1];
    std::partial_sum(firstChild.begin(), firstChild.end(), firstChild.begin());
    std::vector<std::size_t> children(count);
    std::vector<std::size_t> cursor(firstChild.begin(), firstChild.end() - 1);
    for (std::size_t number = 1; number < count; ++number) children[cursor[walked[number].parent]++] = number;

    std::vector<std::size_t> index(count, 0);
    std::size_t next = 1;
    // Each folder with the place in `children` of its next child to visit.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, firstChild[0]}};
    while (!stack.empty()) {
        auto& [number, nextChild] = stack.back();
        if (nextChild == firstChild[number + 1]) {
            stack.pop_back();
            continue;
        }
        const std::size_t child = children[nextChild++];
        index[child] = next++;
        stack.emplace_back(child, firstChild[child]);
    }
    return index;
}

// Sets each folder's `end` in a depth-first list whose parents are set.
void setEnds(std::vector<PlannedFolder>& folders) {
    for (std::size_t folder = 0; folder < folders.size(); ++folder) folders[folder].end = folder + 1;
    // From the back, each folder's extent is known before its parent takes it in.
    for (std::size_t folder = folders.size(); folder-- > 1;) {
        PlannedFolder& parent = folders[folders[folder].parent];
        parent.end = std::max(parent.end, folders[folder].end);
    }
}

// The walk of one item's folder by the caller, which alone calls `progress` (at once for its own
// entries, at the end for the helpers'), and its helpers. Each thread plans into its own share;
// the walk's folder numbers put the folders back in order.
class PlanWalk {
public:
    PlanWalk(const PlanProgress& progress, const FileNameFilter& files, std::size_t threads)
        : progress_(progress), files_(files), shares_(threads) {}

    std::size_t threads() const { return shares_.size(); }

    WalkHandlers handlers() {
        return {[this](const WalkEntry& entry) {
                    if (files_.isWholeFolder()) {
                        visit(entry, shares_[entry.thread]);
                        return WalkDecision::proceed;
                    }
                    // Only some files directly in the folder: no folder in it is entered or planned.
                    if (files_.selects(entry)) visit(entry, shares_[entry.thread]);
                    return entry.kind == EntryKind::directory ? WalkDecision::skipContents : WalkDecision::proceed;
                },
                [this](const WalkProblem& problem) {
                    if (isGoneAlready(problem)) return;
                    if (!files_.isWholeFolder() && !files_.concerns(problem)) return;
                    shares_[problem.thread].errors.push_back(problemLine(problem.path, problemText(problem)));
                }};
    }

    // Puts the walked folders in depth-first order and each folder's files together, whichever
    // thread met them: linear in entries, with the walk's numbers as a go-between.
    void fill(CleanupPlan& plan, const FolderIdentity& root) {
        // Every number below the count is a folder the walk reported; 0 is the root.
        std::size_t count = 1;
        for (const Share& share : shares_)
            for (const auto& [number, folder] : share.folders) count = std::max(count, number + 1);
        std::vector<PlannedFolder> walked(count);
        for (Share& share : shares_)
            for (auto& [number, folder] : share.folders) walked[number] = std::move(folder);

        const std::vector<std::size_t> index = depthFirstIndex(walked);
        plan.folders.resize(count);
        plan.folders[0] = {0, {}, root, count};
        for (std::size_t number = 1; number < count; ++number) {
            PlannedFolder& folder = plan.folders[index[number]];
            folder = std::move(walked[number]);
            folder.parent = index[folder.parent];
        }
        setEnds(plan.folders);

        // Counting sort of the files by their folder's new place.
        std::vector<std::size_t> slot(count + 1, 0);
        for (const Share& share : shares_)
            for (const PlannedFile& file : share.files) ++slot[index[file.folder] + 1];
        std::partial_sum(slot.begin(), slot.end(), slot.begin());
        plan.files.resize(slot[count]);
        for (Share& share : shares_) {
            const bool reported = &share == &shares_[0];
            for (std::size_t at = 0; at < share.files.size(); ++at) {
                const std::size_t folder = index[share.files[at].folder];
                PlannedFile& file = plan.files[slot[folder]++];
                file = std::move(share.files[at]);
                file.folder = folder;
                if (!reported && progress_ && !std::ranges::binary_search(share.links, at))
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
            share.folders.push_back(
                {entry.number, {entry.folder, std::string(entry.name), {entry.device, entry.inode}, 0}});
            break;
        case EntryKind::symbolicLink:
            // Planned as itself: the walk never enters a link.
            share.links.push_back(share.files.size());
            share.files.push_back({entry.folder, std::string(entry.name), 0, {}});
            break;
        case EntryKind::regularFile:
        case EntryKind::other:
            share.files.push_back({entry.folder, std::string(entry.name), entry.size, {entry.device, entry.inode}});
            share.bytes = saturatingAdd(share.bytes, entry.size);
            if (entry.thread == 0 && progress_) progress_(entry.size, [&] { return entry.path(); });
            break;
        }
    }

    const PlanProgress& progress_;
    const FileNameFilter& files_;
    std::vector<Share> shares_; // one for each thread of the walk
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

CleanupPlan makeCleanupPlan(const std::string& root, const FolderIdentity& measured, const PlanProgress& progress,
                            const FileNameFilter& files) {
    CleanupPlan plan;
    plan.root = root;
    plan.folders = {PlannedFolder{0, {}, {}, 1}};
    const auto recordProblem = [&plan](std::string description) {
        plan.errors.push_back(problemLine(plan.root, std::move(description)));
    };

    auto status = statNoFollow(root);
    if (!status) {
        recordProblem(status.error().description());
        return plan;
    }
    // Only a real folder is ever cleared; a link or a file in its place is left alone.
    if (status->kind != EntryKind::directory) {
        recordProblem(PosixError::fromCode(EPERM).description());
        return plan;
    }
    auto handle = CacheDirectoryHandle::open(root);
    if (!handle) {
        recordProblem(handle.error().description());
        return plan;
    }
    const FolderIdentity& pinned = (*handle)->identity();
    // The folder that was measured, or nothing: a folder moved away keeps its descriptor, and
    // another one at its path (a link above it swapped, say) is not the cache that was listed.
    if (!pinned.isSameEntryAs(measured)) {
        recordProblem(std::string(kNotTheMeasuredFolder));
        return plan;
    }
    if (const auto reason = forbiddenRootReason(pinned, currentHomeFolder())) {
        recordProblem(std::string(*reason));
        return plan;
    }
    plan.directoryHandle = std::move(*handle);

    // The walk starts from the pinned descriptor, so it lists the very folder the removals will
    // reach, even if the path was swapped for another folder meanwhile.
    PlanWalk walk(progress, files, walkThreads());
    walkDirectoryTree(plan.directoryHandle->descriptor(), plan.root, walk.handlers(), walk.threads());
    walk.fill(plan, pinned);
    return plan;
}

} // namespace vantora
