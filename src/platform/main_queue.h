#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vantora {

using Task = std::function<void()>;

// A repeating timer; destroying the handle invalidates the timer.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

// The main queue: the one thread that owns observable state. `post` may be called from any
// thread and runs tasks in submission order; timers are created and destroyed on the main
// queue only and keep firing while menus are open.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(Task task) = 0;
    virtual std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval, Task tick) = 0;
};

} // namespace vantora
