#include "support/manager_harness.h"

#include <gtest/gtest.h>

namespace vantora::testing {

ManagerHarness::ManagerHarness(std::function<void(CleanupPhase)> clearPhaseHook) {
    home.makeDir("Applications");
    ProcessLister lister = [this]() -> PosixResult<std::string> {
        ++listerCalls_;
        std::lock_guard hold(listingLock_);
        return listing_;
    };
    manager = CacheManager::create(home.path(), std::vector<std::string>{home.at("Applications")},
                                   CacheManagerEnvironment{queue, clock, lister, std::move(clearPhaseHook)});
}

ManagerHarness::~ManagerHarness() {
    manager->shutDown();
    manager.reset();
}

void ManagerHarness::setProcessListing(std::string output) {
    std::lock_guard hold(listingLock_);
    listing_ = std::move(output);
}

void ManagerHarness::scanToCompletion() {
    manager->scan(true);
    ASSERT_TRUE(queue.runUntil([this] { return !state().isScanning; })) << "scan did not complete";
}

void ManagerHarness::waitForClear() {
    ASSERT_TRUE(queue.runUntil([this] { return !state().isClearing; })) << "clear did not end";
}

} // namespace vantora::testing
