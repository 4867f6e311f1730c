#pragma once

#include "platform/clock.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace vantora {

// The pace of progress reports: the first goes out at once, later ones at most once a second;
// a report that comes too soon is dropped, not delayed. Safe to use from several threads.
class ProgressThrottle {
public:
    static constexpr Duration kInterval = std::chrono::seconds(1);

    explicit ProgressThrottle(const Clock& clock) : clock_(clock) {}

    // Whether a report may go out now; one that may counts as sent.
    bool admit();
    // A report that goes out whatever the pace; the next interval starts from it.
    void noteSent();
    // The next report goes out at once.
    void restart();

private:
    const Clock& clock_;
    std::mutex lock_;
    std::optional<TimePoint> lastSent_;
};

} // namespace vantora
