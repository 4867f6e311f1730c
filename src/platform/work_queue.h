#pragma once

#include "main_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vantora {

// A serial queue: one thread of its own running submitted tasks one at a time, in order.
// Destroying the queue lets the running task finish, drops the tasks still waiting and joins
// the thread (or, when the last task itself destroys the queue, lets the thread end alone).
class WorkQueue {
public:
    // `label` names the thread, for debuggers and process listings.
    explicit WorkQueue(const std::string& label);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void submit(Task task);
    // Drops the waiting tasks and returns once the running one, if any, has finished. Never
    // called from the queue's own thread.
    void cancelPendingAndWait();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Task> tasks;
        bool stopping = false;
        bool busy = false;
    };
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

} // namespace vantora
