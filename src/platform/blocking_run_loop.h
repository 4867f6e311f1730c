#pragma once

#include "clock.h"
#include "main_queue.h"
#include "posted_tasks.h"
#include "timer_schedule.h"

namespace vantora {

// The main queue of the command-line program: `run` executes posted tasks and timers on the
// calling thread until `quit`.
class BlockingRunLoop final : public MainQueue {
public:
    void post(Task task) override;
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval, Task tick) override;

    void run();
    // May be called from any thread; `run` returns once the tasks posted before it have run.
    void quit();

private:
    SystemClock clock_;
    std::shared_ptr<TimerSchedule> timers_ = std::make_shared<TimerSchedule>();
    PostedTasks tasks_;
    bool quitRequested_ = false;
};

} // namespace vantora
