#pragma once

#include "platform/main_queue.h"

#include <QObject>

namespace vantora {

// The main queue on the Qt event loop. Construct it on the GUI thread, before the manager that
// posts to it, and destroy it after that manager has shut down: tasks still pending then are
// dropped with it. `post` may be called from any thread; tasks run in submission order.
// Timers are precise QTimers on the GUI thread, so they keep firing inside the nested event
// loops of open menus.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(Task task) override;
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval, Task tick) override;

private:
    // Queued invocations on this object run on the thread it lives in, the GUI thread.
    QObject receiver_;
};

} // namespace vantora
