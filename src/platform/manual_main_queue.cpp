#include "manual_main_queue.h"

namespace vantora {

ManualMainQueue::ManualMainQueue(FakeClock& clock) : clock_(clock) {}

void ManualMainQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

std::unique_ptr<RepeatingTimer> ManualMainQueue::startRepeatingTimer(std::chrono::milliseconds interval, Task tick) {
    return timers_->add(clock_.now(), interval, std::move(tick));
}

int ManualMainQueue::runPending() {
    int ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return ran;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ++ran;
    }
}

void ManualMainQueue::advance(Duration by) {
    const TimePoint target = clock_.now() + by;
    runPending();
    while (auto deadline = timers_->nextDeadline()) {
        if (*deadline > target) break;
        if (*deadline > clock_.now()) clock_.advance(*deadline - clock_.now());
        timers_->fireNextDue(clock_.now());
        runPending();
    }
    if (target > clock_.now()) clock_.advance(target - clock_.now());
    runPending();
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    const auto giveUp = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runPending();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, giveUp, [this] { return !tasks_.empty(); })) return false;
    }
}

} // namespace vantora
