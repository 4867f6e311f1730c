#pragma once

#include "clock.h"
#include "main_queue.h"
#include "posted_tasks.h"
#include "timer_schedule.h"

#include <functional>

namespace vantora {

// A main queue for tests: posted tasks run only when the test says so, and timers fire only
// when the test advances the fake clock. The thread that calls the run methods is the main
// thread.
class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(FakeClock& clock);

    void post(Task task) override;
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval, Task tick) override;

    // Runs tasks until none is pending, including tasks posted meanwhile; returns how many ran.
    int runPending();
    // Moves the clock forward, firing each timer at its deadlines and running what they post.
    void advance(Duration by);
    // Runs tasks as they arrive from other threads until `done` holds; false after `realTimeout`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout = std::chrono::seconds(30));

private:
    FakeClock& clock_;
    std::shared_ptr<TimerSchedule> timers_ = std::make_shared<TimerSchedule>();
    PostedTasks tasks_;
};

} // namespace vantora
