#include "work_queue.h"

#include <pthread.h>

namespace vantora {

WorkQueue::WorkQueue(const std::string& label) {
    thread_ = std::thread([state = state_] { drain(state); });
    // Thread names are limited to 15 characters; keep the end, which says what the queue does.
    const std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    ::pthread_setname_np(thread_.native_handle(), name.c_str());
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->tasks.clear();
    }
    state_->wake.notify_one();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach(); // the loop holds its state and returns right after this task
    else
        thread_.join();
}

void WorkQueue::submit(Task task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void WorkQueue::cancelPendingAndWait() {
    std::unique_lock lock(state_->mutex);
    state_->tasks.clear();
    state_->idle.wait(lock, [this] { return !state_->busy; });
}

void WorkQueue::drain(const std::shared_ptr<State>& state) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
            if (state->stopping) return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
            state->busy = true;
        }
        task();
        task = nullptr; // what the task holds goes before the queue reports itself idle
        {
            std::lock_guard lock(state->mutex);
            state->busy = false;
        }
        state->idle.notify_all();
    }
}

} // namespace vantora
