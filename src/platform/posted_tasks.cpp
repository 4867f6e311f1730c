/*
 * Keeps a first-in, first-out list of tasks under one mutex, with a condition variable that wakes
 * the takers sleeping in takeWaiting.
 */
#include "posted_tasks.h"

namespace vantora {

void PostedTasks::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

Task PostedTasks::take() {
    std::lock_guard lock(mutex_);
    return takeLocked();
}

Task PostedTasks::takeWaiting(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto hasTask = [this] { return !tasks_.empty(); };
    if (deadline)
        posted_.wait_until(lock, *deadline, hasTask);
    else
        posted_.wait(lock, hasTask);
    return takeLocked();
}

Task PostedTasks::takeLocked() {
    // Also reached when the deadline passes with nothing posted. The caller must hold mutex_.
    if (tasks_.empty()) return {};
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

} // namespace vantora
