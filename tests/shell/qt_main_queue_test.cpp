/*
 * Drives the main queue through the Qt event loop on the test's own thread. Each test sets up
 * tasks or timers, spins the loop until a condition holds or the menu closes, then checks what the
 * callbacks counted. Those callbacks capture the test's locals by reference, so the locals are
 * declared before the spin that runs them.
 */
#include "shell/qt_main_queue.h"
#include "support/qt_test_environment.h"

#include <QCoreApplication>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using QtMainQueueTest = testing::QtWarningsFree;

TEST_F(QtMainQueueTest, RunsTasksFromAnyThreadOnTheGuiThreadInSubmissionOrder) {
    QtMainQueue queue;
    std::vector<int> order;
    std::atomic<bool> offGuiThread{false};
    queue.post([&] { order.push_back(0); });
    std::thread poster([&] {
        for (int i = 1; i <= 100; ++i)
            queue.post([&, i] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread()) offGuiThread = true;
                order.push_back(i);
            });
    });
    // Joining before the loop runs means all 101 tasks are queued by now, 0 from this thread ahead
    // of 1 to 100 from the poster, so the expected order is fixed.
    poster.join();
    EXPECT_TRUE(order.empty()) << "a posted task never runs inside post";
    ASSERT_TRUE(testing::processEventsUntil([&] { return order.size() == 101; }));
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(offGuiThread);
}

TEST_F(QtMainQueueTest, DropsTasksStillPendingWhenTheQueueGoes) {
    int ran = 0;
    {
        QtMainQueue queue;
        queue.post([&] { ++ran; });
    }
    // The queue is already destroyed here; a task that had outlived it would run in this pass and
    // raise `ran` to 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST_F(QtMainQueueTest, TimersRepeatUntilTheirHandleGoesAlsoFromTheirOwnTick) {
    QtMainQueue queue;
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    timer = queue.startRepeatingTimer(1ms, [&] {
        // Ticks 1 and 2 leave the handle alone; tick 3 destroys the timer from inside its own
        // callback.
        if (++ticks == 3) timer.reset();
    });
    ASSERT_TRUE(testing::processEventsUntil([&] { return timer == nullptr; }));
    // Another timer's ticks show that the event loop ran on after the first one stopped.
    int laterTicks = 0;
    auto later = queue.startRepeatingTimer(1ms, [&] { ++laterTicks; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return laterTicks >= 3; }));
    EXPECT_EQ(ticks, 3);
}

TEST_F(QtMainQueueTest, TimersKeepFiringWhileAMenuIsOpen) {
    QtMainQueue queue;
    QMenu menu;
    menu.addAction("Quit");
    int ticksInMenu = 0;
    auto timer = queue.startRepeatingTimer(1ms, [&] {
        // The count rises only while the menu is visible, so ticks before or after exec() add
        // nothing; the third closes the menu, which lets exec() return.
        if (menu.isVisible() && ++ticksInMenu == 3) menu.close();
    });
    // exec() runs the menu's own event loop until the timer closes the menu; the guard closes
    // it (and the check fails) should the timer stay silent.
    QTimer::singleShot(5000, &menu, &QMenu::close);
    menu.exec(QPoint(10, 10));
    EXPECT_EQ(ticksInMenu, 3);
}

} // namespace
} // namespace vantora
