#pragma once

#include "inventory/cache_records.h"
#include "model/cache_manager.h"
#include "platform/manual_main_queue.h"
#include "support/fake_proc_tree.h"
#include "support/temp_home.h"

#include <functional>
#include <memory>
#include <string>

namespace vantora::testing {

// A CacheManager on a fixture home, a manual main queue, a fake clock and a fake /proc tree
// that the test fills; counts the scans that started.
class ManagerHarness {
public:
    explicit ManagerHarness(std::function<void(CleanupPhase)> clearPhaseHook = nullptr);
    ~ManagerHarness();

    TempHome home;
    FakeProcTree processes;
    FakeClock clock;
    ManualMainQueue queue{clock};
    std::shared_ptr<CacheManager> manager;

    const PublishedState& state() const { return manager->state(); }
    int scansStarted() const { return scansStarted_; }

    // Requests a scan and runs the main queue until it has completed.
    void scanToCompletion();
    // Runs the main queue until the running clear has ended.
    void waitForClear();

private:
    int scansStarted_ = 0;
    bool wasScanning_ = false;
};

// The application of that display name in the published state; throws where there is none.
const AdobeApp& appNamed(const PublishedState& state, const std::string& name);

} // namespace vantora::testing
