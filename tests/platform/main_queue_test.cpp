/*
 * Checks three ways to run tasks: a manual queue that runs them when the test asks, on a fake
 * clock; a work queue with a thread of its own; and a run loop that blocks its caller until told
 * to quit. The tests look at the order of tasks, at posting from other threads, and at callbacks
 * that destroy the timer or queue they run on.
 */
#include "platform/blocking_run_loop.h"
#include "platform/manual_main_queue.h"
#include "platform/work_queue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vantora {
namespace {

using namespace std::chrono_literals;

TEST(ManualMainQueue, RunsTasksInOrderIncludingThosePostedWhileRunning) {
    FakeClock clock;
    ManualMainQueue queue(clock);
    std::vector<int> ran;
    queue.post([&] {
        ran.push_back(1);
        queue.post([&] { ran.push_back(3); });
    });
    queue.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    // Task 3 is posted while 1 runs, so it lands behind 2, and the same call still runs it and
    // counts it.
    EXPECT_EQ(queue.runPending(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ManualMainQueue, FiresTimersAtEachDeadlineOfTheFakeClockUntilTheHandleGoes) {
    FakeClock clock;
    ManualMainQueue queue(clock);
    int ticks = 0;
    auto timer = queue.startRepeatingTimer(1000ms, [&] { ++ticks; });
    queue.advance(999ms);
    EXPECT_EQ(ticks, 0);
    queue.advance(1ms);
    EXPECT_EQ(ticks, 1);
    // The clock goes from 1,000 to 4,500 ms and passes the deadlines at 2,000, 3,000 and 4,000,
    // which makes 4 ticks.
    queue.advance(3500ms);
    EXPECT_EQ(ticks, 4);
    timer.reset();
    queue.advance(5s);
    EXPECT_EQ(ticks, 4);
}

TEST(ManualMainQueue, ATimerMayDestroyItsOwnHandleWhileTicking) {
    FakeClock clock;
    ManualMainQueue queue(clock);
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    timer = queue.startRepeatingTimer(1000ms, [&] {
        ++ticks;
        timer.reset();
    });
    queue.advance(5s);
    EXPECT_EQ(ticks, 1);
}

TEST(ManualMainQueue, RunUntilWaitsForTasksFromOtherThreads) {
    FakeClock clock;
    ManualMainQueue queue(clock);
    // Needs no atomic: the poster only queues the task, which writes the flag on the thread that
    // is in runUntil.
    bool done = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(20ms);
        queue.post([&] { done = true; });
    });
    EXPECT_TRUE(queue.runUntil([&] { return done; }));
    poster.join();
    EXPECT_FALSE(queue.runUntil([] { return false; }, 10ms));
}

TEST(WorkQueue, RunsTasksOneAtATimeInSubmissionOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        WorkQueue queue("test.serial");
        for (int i = 0; i < 50; ++i) {
            queue.submit([&, i] {
                if (running.fetch_add(1) != 0) overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
        // The flag is declared after the queue and so goes before it; the wait below keeps its
        // task from writing to a flag that is gone.
        std::atomic<bool> drained{false};
        queue.submit([&] { drained = true; });
        while (!drained) std::this_thread::yield();
    }
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[std::size_t(i)], i);
}

TEST(WorkQueue, ATaskMayDestroyItsOwnQueue) {
    // The flags outlive the test: the queue's thread may still be winding down when it returns.
    struct Flags {
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
    };
    auto flags = std::make_shared<Flags>();
    auto queue = std::make_shared<WorkQueue>("test.self");
    // Holds the queue weakly: a shared reference kept in the task would still count after last is
    // reset.
    queue->submit([flags, owner = std::weak_ptr<WorkQueue>(queue)] {
        auto last = owner.lock();
        flags->holding = true;
        flags->holding.notify_all();
        flags->released.wait(false);
        last.reset(); // the last reference goes on the queue's own thread
    });
    flags->holding.wait(false); // the task holds its reference before the test drops its own
    std::weak_ptr<WorkQueue> watch = queue;
    queue.reset();
    EXPECT_FALSE(watch.expired());
    flags->released = true;
    flags->released.notify_all();
    while (!watch.expired()) std::this_thread::yield();
}

TEST(BlockingRunLoop, RunsPostedTasksAndTimersUntilQuit) {
    BlockingRunLoop loop;
    int ticks = 0;
    std::unique_ptr<RepeatingTimer> timer;
    std::thread poster;
    loop.post([&] {
        timer = loop.startRepeatingTimer(10ms, [&] {
            if (++ticks == 3) {
                timer.reset();
                poster = std::thread([&] { loop.quit(); });
            }
        });
    });
    loop.run();
    // The poster thread is started on this thread, inside run(), and quit() comes only from it, so
    // once run() returns there is a thread to join.
    poster.join();
    EXPECT_EQ(ticks, 3);
}

} // namespace
} // namespace vantora
