#pragma once

#include "inventory/cache_records.h"
#include "model/cache_manager.h"
#include "platform/blocking_run_loop.h"
#include "platform/owned_descriptor.h"
#include "platform/signal_waiter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantora {

// The command line's face of the model: the shared manager on a blocking main-queue run loop,
// driven exactly as the panel drives it.
class HeadlessSession {
public:
    // What the termination signals (kTerminationSignals) do: end the process at once, or end `run`
    // in order.
    enum class TerminationSignals { endProcess, endRun };

    explicit HeadlessSession(TerminationSignals terminationSignals = TerminationSignals::endProcess);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    CacheManager& manager() { return *manager_; }
    // Readable once a termination signal has come (with TerminationSignals::endRun), for what
    // must stop waiting then, such as a write into a full pipe.
    int terminationNotice() const { return terminationNotice_.get(); }
    MainQueue& mainQueue() { return loop_; }

    // Runs `start` on the main queue, then the loop until `isDone` holds (or a termination signal
    // arrives, when they end the run); `onChange` sees every published change on the way.
    void run(const std::function<void()>& start, const std::function<bool()>& isDone,
             const std::function<void()>& onChange = nullptr);

    // One complete scan with visible activity.
    void scanOnce();
    // One complete scan that only finds the cache folders, for a clear that measures them.
    void discoverOnce();
    // The manager's dry run of a clear of `items`; nothing planned when a termination signal ended
    // the run first.
    ClearPreview previewClear(const std::vector<CacheItem>& items);

private:
    void runScanStartedBy(const std::function<void()>& start);

    BlockingRunLoop loop_;
    OwnedDescriptor terminationNotice_;
    // Before the manager, whose worker thread must start with the signals blocked.
    std::optional<SignalWaiter> terminationWaiter_;
    std::shared_ptr<CacheManager> manager_;
};

} // namespace vantora
