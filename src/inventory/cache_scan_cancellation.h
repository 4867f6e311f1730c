#pragma once

#include <mutex>

namespace vantora {

// Shared by the main queue (which cancels) and the worker (which checks); one per scan.
class CacheScanCancellation {
public:
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

} // namespace vantora
