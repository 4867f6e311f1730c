/*
 * Keeps a one-way flag under a mutex: once cancelled, it stays cancelled.
 */
#include "cache_scan_cancellation.h"

namespace vantora {

void CacheScanCancellation::cancel() {
    std::lock_guard hold(lock_);
    cancelled_ = true;
}

bool CacheScanCancellation::isCancelled() const {
    std::lock_guard hold(lock_);
    return cancelled_;
}

} // namespace vantora
