#include "blocking_run_loop.h"

namespace vantora {

void BlockingRunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

std::unique_ptr<RepeatingTimer> BlockingRunLoop::startRepeatingTimer(std::chrono::milliseconds interval, Task tick) {
    return timers_->add(clock_.now(), interval, std::move(tick));
}

void BlockingRunLoop::quit() {
    post([this] { quitRequested_ = true; });
}

void BlockingRunLoop::run() {
    quitRequested_ = false;
    while (!quitRequested_) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            const auto hasTask = [this] { return !tasks_.empty(); };
            if (auto deadline = timers_->nextDeadline())
                wake_.wait_until(lock, *deadline, hasTask);
            else
                wake_.wait(lock, hasTask);
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (task) task();
        while (timers_->fireNextDue(clock_.now())) {
        }
    }
}

} // namespace vantora
