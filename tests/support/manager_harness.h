#pragma once

#include "inventory/cache_manager.h"
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vantora::testing {

// A CacheManager on a fixture home, a manual main queue, a fake clock and a process lister
// whose output the test sets; counts how often the lister ran (once per scan).
class ManagerHarness {
public:
    explicit ManagerHarness(std::function<void(CleanupPhase)> clearPhaseHook = nullptr);
    ~ManagerHarness();

    TempHome home;
    FakeClock clock;
    ManualMainQueue queue{clock};
    std::shared_ptr<CacheManager> manager;

    const PublishedState& state() const { return manager->state(); }
    void setProcessListing(std::string output);
    int scansStarted() const { return listerCalls_.load(); }

    // Requests a scan and runs the main queue until it has completed.
    void scanToCompletion();
    // Runs the main queue until the running clear has ended.
    void waitForClear();

private:
    std::mutex listingLock_;
    std::string listing_ = "  RSS COMMAND\n";
    std::atomic<int> listerCalls_{0};
};

} // namespace vantora::testing
