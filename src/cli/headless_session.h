#pragma once

#include "inventory/cache_manager.h"
#include "platform/blocking_run_loop.h"

#include <functional>
#include <memory>

namespace vantora {

// The command line's face of the model: the shared manager on a blocking main-queue run loop,
// driven exactly as the panel drives it.
class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    CacheManager& manager() { return *manager_; }
    MainQueue& mainQueue() { return loop_; }

    // Runs `start` on the main queue, then the loop until `isDone` holds; `onChange` sees every
    // published change on the way.
    void run(const std::function<void()>& start, const std::function<bool()>& isDone,
             const std::function<void()>& onChange = nullptr);

    // One complete scan with visible activity.
    void scanOnce();

private:
    BlockingRunLoop loop_;
    std::shared_ptr<CacheManager> manager_;
};

} // namespace vantora
