/*
 * Ties kernel watch numbers to the remembered folders behind them, so that a queued event becomes
 * one notice per folder concerned. A walk adds folders through watch, readNotices turns events
 * into notices, and forget takes folders out again; all three share one map, locked while walk
 * threads add to it.
 */
#include "folder_watchers.h"

#include <algorithm>
#include <utility>

namespace vantora {

bool FolderWatchers::open() {
    if (!queue_)
        if (auto queue = FolderWatch::create()) queue_.emplace(std::move(*queue));
    return queue_.has_value();
}

void FolderWatchers::watch(RememberedFolder& folder, int descriptor) {
    if (folder.watch >= 0) return;
    std::lock_guard hold(lock_);
    if (!queue_) return;
    const auto watch = watchFolder_(*queue_, descriptor);
    if (!watch) {
        // Stays set once met, even if later folders can be watched.
        limitReached_ = limitReached_ || isWatchLimit(watch.error());
        return;
    }
    folder.watch = *watch;
    // inotify gives one number for the same folder watched twice in a queue, hence a list.
    foldersByWatch_[*watch].push_back(&folder);
}

void FolderWatchers::forget(std::unique_ptr<RememberedFolder> subtree) {
    if (!subtree) return;
    std::vector<RememberedFolder*> pending{subtree.get()};
    while (!pending.empty()) {
        RememberedFolder& folder = *pending.back();
        pending.pop_back();
        for (const auto& child : folder.children) pending.push_back(child.get());
        if (folder.watch < 0) continue;
        const auto watched = foldersByWatch_.find(folder.watch);
        if (watched == foldersByWatch_.end()) continue;
        std::erase(watched->second, &folder);
        // With an old and a new tree both on watch 7, forgetting the old one leaves one entry, so
        // the watch stays.
        if (!watched->second.empty()) continue;
        queue_->unwatch(folder.watch);
        foldersByWatch_.erase(watched);
    }
}

bool FolderWatchers::limitReached() {
    std::lock_guard hold(lock_);
    return limitReached_;
}

std::vector<FolderNotice> FolderWatchers::readNotices() {
    if (!queue_) return {};
    auto events = queue_->readPending();
    if (!events) return {{FolderNotice::What::unreadable, nullptr}};
    std::vector<FolderNotice> notices;
    for (const FolderEvent& event : *events) {
        if (event.change == FolderChange::overflow) {
            notices.push_back({FolderNotice::What::lost, nullptr});
            continue;
        }
        const auto watched = foldersByWatch_.find(event.watch);
        // Events queued before an unwatch can still arrive for a number already dropped.
        if (watched == foldersByWatch_.end()) continue;
        // Copied, because the erase below destroys the list in the map.
        const std::vector<RememberedFolder*> folders = watched->second;
        if (event.change == FolderChange::watchEnded) foldersByWatch_.erase(watched);
        for (RememberedFolder* folder : folders) {
            switch (event.change) {
            case FolderChange::entryChanged:
            case FolderChange::folderChanged: notices.push_back({FolderNotice::What::changed, folder}); break;
            case FolderChange::watchEnded:
                // Lets a later walk watch the folder anew, and makes forget skip it.
                folder->watch = -1;
                notices.push_back({FolderNotice::What::unwatched, folder});
                break;
            case FolderChange::folderGone: notices.push_back({FolderNotice::What::gone, folder}); break;
            case FolderChange::overflow: break;
            }
        }
    }
    return notices;
}

} // namespace vantora
