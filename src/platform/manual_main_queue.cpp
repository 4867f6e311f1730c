/*
 * Runs posted tasks and timer ticks on the calling thread; timers follow the fake clock, and only
 * runUntil waits in real time.
 */
#include "manual_main_queue.h"

namespace vantora {

ManualMainQueue::ManualMainQueue(FakeClock& clock) : clock_(clock) {}

void ManualMainQueue::post(Task task) {
    tasks_.post(std::move(task));
}

std::unique_ptr<RepeatingTimer> ManualMainQueue::startRepeatingTimer(std::chrono::milliseconds interval, Task tick) {
    return timers_->add(clock_.now(), interval, std::move(tick));
}

int ManualMainQueue::runPending() {
    int ran = 0;
    while (Task task = tasks_.take()) {
        task();
        ++ran;
    }
    return ran;
}

void ManualMainQueue::advance(Duration by) {
    const TimePoint target = clock_.now() + by;
    runPending();
    // The next deadline is asked for anew each round, since a tick or task may have started or
    // ended timers. With deadlines at 10 and 20 ms and an advance of 25, the clock stops at both,
    // then moves the last 5.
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
        // Asked before waiting, so work already queued can satisfy it.
        if (done()) return true;
        Task task = tasks_.takeWaiting(giveUp);
        if (!task) return false;
        task();
    }
}

} // namespace vantora
