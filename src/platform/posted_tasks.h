#pragma once

#include "main_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vantora {

// The tasks waiting on a hand-made main queue, oldest first: posted from any thread, taken on the
// queue's own.
class PostedTasks {
public:
    void post(Task task);
    // The oldest task, or an empty one when none waits.
    Task take();
    // As take, after waiting until a task is posted or `deadline` has passed (no deadline: for as
    // long as it takes).
    Task takeWaiting(std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    Task takeLocked();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
};

} // namespace vantora
