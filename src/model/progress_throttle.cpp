/*
 * Paces reports by the time of the last one sent, read and set under one lock, so that threads
 * asking together cannot both be admitted.
 */
#include "model/progress_throttle.h"

namespace vantora {

bool ProgressThrottle::admit() {
    const TimePoint now = clock_.now();
    std::lock_guard hold(lock_);
    if (lastSent_ && now - *lastSent_ < kInterval) return false;
    lastSent_ = now;
    return true;
}

void ProgressThrottle::noteSent() {
    const TimePoint now = clock_.now();
    std::lock_guard hold(lock_);
    lastSent_ = now;
}

void ProgressThrottle::restart() {
    std::lock_guard hold(lock_);
    lastSent_.reset();
}

} // namespace vantora
