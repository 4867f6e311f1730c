#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace vantora {

// Folders waiting to be walked, shared by the two threads of one walk of a tree. A thread hands
// a folder over instead of entering it only while the other thread waits for work, so a busy
// pair pays one atomic read per folder and takes the lock only when handing over helps.
template <typename Folder> class FolderPool {
public:
    static constexpr int kThreads = 2;

    bool someoneWaits() const { return waiting_.load(std::memory_order_relaxed) > 0; }

    void handOver(Folder folder) {
        {
            std::lock_guard hold(lock_);
            folders_.push_back(std::move(folder));
        }
        wake_.notify_one();
    }

    // The next folder to walk; none once both threads wait with nothing left, after `close`, or
    // when `stop` is requested.
    std::optional<Folder> next(std::stop_token stop) {
        std::unique_lock hold(lock_);
        waiting_.fetch_add(1, std::memory_order_relaxed);
        if (waiting_.load(std::memory_order_relaxed) == kThreads && folders_.empty()) closed_ = true;
        if (closed_) wake_.notify_all();
        wake_.wait(hold, stop, [&] { return closed_ || !folders_.empty(); });
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        if (closed_ || folders_.empty()) return std::nullopt;
        Folder folder = std::move(folders_.back());
        folders_.pop_back();
        return folder;
    }

    // Ends the walk early: nobody gets another folder.
    void close() {
        {
            std::lock_guard hold(lock_);
            closed_ = true;
        }
        wake_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::vector<Folder> folders_; // guarded by lock_
    std::atomic<int> waiting_ = 0;
    bool closed_ = false; // guarded by lock_
};

} // namespace vantora
