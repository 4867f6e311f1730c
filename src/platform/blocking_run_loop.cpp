/*
 * Alternates on the running thread between one posted task and all the timers that are due,
 * sleeping no longer than the next timer allows.
 */
#include "blocking_run_loop.h"

namespace vantora {

void BlockingRunLoop::post(Task task) {
    tasks_.post(std::move(task));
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
        Task task = tasks_.takeWaiting(timers_->nextDeadline());
        // The task is empty when the wait ended without one, as when a timer's deadline came
        // first.
        if (task) task();
        while (timers_->fireNextDue(clock_.now())) {
        }
    }
}

} // namespace vantora
