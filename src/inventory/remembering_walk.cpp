/*
 * Builds or refreshes remembered folders from the callbacks of one directory walk. The constructor
 * sets the start folder's old subfolders aside; during the walk, directory entries become new
 * nodes or take their old ones back, opened folders get their watches, and problems are noted on
 * the folder they concern. finish() then lets go of what was not taken back and sums up from the
 * bottom. The object must outlive the walk, and finish() must come after it. Walk threads share
 * the number table under a lock, while each keeps its last folder to itself.
 */
#include "remembering_walk.h"

#include "inventory/directory_size.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <functional>

namespace vantora {

RememberingWalk::RememberingWalk(FolderWatchers& watchers, const ScanContext& context, RememberedFolder& start,
                                 SizingProgress* progress)
    : watchers_(watchers), context_(context), start_(start), progress_(progress) {
    for (auto& child : start.children) previous_.emplace(child->name, std::move(child));
    start.children.clear();
    start.problems.clear();
    start.ownBytes = 0;
    start.ownFiles = 0;
    start.unvouched = false;
    byNumber_.emplace(0, &start);
    // Number 0 stands for the start folder, so every thread's slot holds a valid pair before its
    // first look-up.
    last_.fill({0, &start});
}

WalkHandlers RememberingWalk::handlers() {
    return {[this](const WalkEntry& entry) { return visit(entry); },
            [this](const WalkProblem& problem) { noteProblem(problem); },
            [this](int descriptor, std::size_t number) { opened(descriptor, number); }};
}

ListedFolders RememberingWalk::finish() {
    // Left here are the old subfolders whose name and identity the walk did not meet again,
    // including those it never got to after a cancellation.
    for (auto& [name, child] : previous_) watchers_.forget(std::move(child));
    ListedFolders listed;
    listed.listings = opened_.size();
    std::vector<std::pair<std::size_t, RememberedFolder*>> folders(byNumber_.begin(), byNumber_.end());
    // A folder's number is greater than its parent's: children are summed up first.
    std::ranges::sort(folders, std::ranges::greater{}, &std::pair<std::size_t, RememberedFolder*>::first);
    for (const auto& [number, folder] : folders) {
        if (number != 0 && !opened_.contains(number) && folder->problems.empty()) {
            // Listed but never entered: the walk gave up below its parent, which says why.
            RememberedFolder& parent = *folder->parent;
            auto owned = std::ranges::find(parent.children, folder, &std::unique_ptr<RememberedFolder>::get);
            std::unique_ptr<RememberedFolder> dropped = std::move(*owned);
            // The parent has the smaller number and is summed up later, so the dropped folder does
            // not enter its totals.
            parent.children.erase(owned);
            watchers_.forget(std::move(dropped));
            continue;
        }
        folder->sumUp();
        listed.folders.push_back(folder);
    }
    return listed;
}

WalkDecision RememberingWalk::visit(const WalkEntry& entry) {
    if (context_.isCancelled()) return WalkDecision::stop;
    RememberedFolder& parent = folderOf(entry.folder, entry.thread);
    if (entry.kind == EntryKind::regularFile) {
        parent.ownBytes = saturatingAdd(parent.ownBytes, entry.size);
        parent.ownFiles += 1;
        // Written through its other name, it changes without a word to this folder's watch.
        if (entry.links > 1) parent.unvouched = true;
        if (progress_) progress_->count(entry.thread, entry.size);
        return WalkDecision::proceed;
    }
    if (entry.kind != EntryKind::directory) return WalkDecision::proceed;
    // Only the start's own subfolders can be taken back. One thread lists the start, so previous_
    // needs no lock.
    if (&parent == &start_) {
        const auto kept = previous_.find(std::string(entry.name));
        // The name alone is not enough: a different folder may now stand under it, and that one
        // has to be walked as new.
        if (kept != previous_.end() && kept->second->identity.isSameEntryAs({entry.device, entry.inode})) {
            // A kept folder gets no number, so finish() neither sums it up nor reports it as
            // listed; its earlier totals still enter the start's sum.
            parent.children.push_back(std::move(kept->second));
            previous_.erase(kept);
            return WalkDecision::skipContents;
        }
    }
    auto child = std::make_unique<RememberedFolder>();
    child->name = entry.name;
    child->parent = &parent;
    child->identity = {entry.device, entry.inode};
    {
        // The node must be in the table before this returns, as opened() and folderOf() look its
        // number up with at(), which throws for an unknown one. The pointer stays good when
        // ownership moves into the parent's list below.
        std::lock_guard hold(lock_);
        byNumber_.emplace(entry.number, child.get());
    }
    parent.children.push_back(std::move(child));
    return WalkDecision::proceed;
}

// Each problem concerns one folder, which only the reporting thread touches meanwhile.
void RememberingWalk::noteProblem(const WalkProblem& problem) {
    if (!isSizingWarning(problem)) return;
    RememberedFolder& folder = folderOf(problem.folder, problem.thread);
    folder.problems.push_back(problem);
    // Mounts are watched apart; every other problem may go away without notice.
    if (problem.where != WalkFailure::otherMount) folder.unvouched = true;
}

void RememberingWalk::opened(int descriptor, std::size_t number) {
    RememberedFolder* folder = nullptr;
    {
        std::lock_guard hold(lock_);
        opened_.insert(number);
        folder = byNumber_.at(number);
    }
    // Done outside the lock, so setting a watch does not hold up other threads' look-ups.
    watchers_.watch(*folder, descriptor);
}

// A folder's entries come one after the other from one thread: one look-up per folder.
RememberedFolder& RememberingWalk::folderOf(std::size_t number, std::size_t thread) {
    // Each thread uses its own slot, so the lock is needed only when the folder changes. `thread`
    // must be below SizingProgress::kThreads.
    auto& [lastNumber, lastFolder] = last_[thread];
    if (lastNumber != number) {
        std::lock_guard hold(lock_);
        lastNumber = number;
        lastFolder = byNumber_.at(number);
    }
    return *lastFolder;
}

} // namespace vantora
