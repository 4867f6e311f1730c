#pragma once

#include "model/cleanup_progress.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace vantora::testing {

// Holds the clear's worker when it reaches the chosen phase for the chosen time, until the test
// moves the hold on or releases it; so each phase can be looked at as the main queue sees it.
// Its `reached` is the manager's clear-phase hook; release it before the manager shuts down.
class PhaseGate {
public:
    void holdAt(CleanupPhase phase, int occurrence = 1) {
        std::lock_guard hold(lock_);
        target_ = phase;
        countdown_ = occurrence;
        ++generation_;
        changed_.notify_all();
    }
    void release() {
        std::lock_guard hold(lock_);
        target_.reset();
        ++generation_;
        changed_.notify_all();
    }
    // On the worker.
    void reached(CleanupPhase phase) {
        std::unique_lock hold(lock_);
        if (phase != target_ || --countdown_ != 0) return;
        const int held = generation_;
        changed_.wait(hold, [&] { return generation_ != held; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<CleanupPhase> target_;
    int countdown_ = 0;
    int generation_ = 0;
};

} // namespace vantora::testing
