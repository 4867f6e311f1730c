/*
 * Wires a manager to the fixture's queue, clock and process tree. Work posted to the main queue
 * runs only while a helper pumps it, so tests decide when published state moves on.
 */
#include "support/manager_harness.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace vantora::testing {

ManagerHarness::ManagerHarness(std::function<void(CleanupPhase)> clearPhaseHook) {
    home.makeDir("Applications");
    manager = CacheManager::create(home.path(), std::vector<std::string>{home.at("Applications")},
                                   CacheManagerEnvironment{queue, clock, processes.path(), std::move(clearPhaseHook)});
    // A scan starts when the published state turns to scanning; observers run on the main queue.
    manager->addObserver([this] {
        // Counts only the change from idle to scanning, so repeated notifications during one scan
        // add nothing.
        if (state().isScanning && !wasScanning_) ++scansStarted_;
        wasScanning_ = state().isScanning;
    });
}

ManagerHarness::~ManagerHarness() {
    // The observer and the environment refer to this harness, so the manager is stopped before any
    // member goes away.
    manager->shutDown();
    manager.reset();
}

void ManagerHarness::scanToCompletion() {
    manager->scan(true);
    ASSERT_TRUE(queue.runUntil([this] { return !state().isScanning; })) << "scan did not complete";
}

void ManagerHarness::waitForClear() {
    ASSERT_TRUE(queue.runUntil([this] { return !state().isClearing; })) << "clear did not end";
}

const AdobeApp& appNamed(const PublishedState& state, const std::string& name) {
    for (const auto& app : state.apps)
        if (app.appName == name) return app;
    throw std::runtime_error("no application named " + name);
}

} // namespace vantora::testing
