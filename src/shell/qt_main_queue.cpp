/*
 * Runs tasks on the Qt event loop, single ones as queued calls, repeating ones from a timer that
 * stops when its handle is destroyed.
 */
#include "shell/qt_main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace vantora {
namespace {

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, Task tick) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        // As context object, the timer ends this connection when destroyed.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace

QtMainQueue::QtMainQueue() {
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

void QtMainQueue::post(Task task) {
    // Queued even when posted from the GUI thread, so a task never runs inside `post`.
    QMetaObject::invokeMethod(&receiver_, std::move(task), Qt::QueuedConnection);
}

std::unique_ptr<RepeatingTimer> QtMainQueue::startRepeatingTimer(std::chrono::milliseconds interval, Task tick) {
    return std::make_unique<QtRepeatingTimer>(interval, std::move(tick));
}

} // namespace vantora
