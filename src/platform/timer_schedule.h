#pragma once

#include "clock.h"
#include "main_queue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace vantora {

// The repeating timers of a hand-made main queue, keyed by deadline. Confined to the main
// queue's thread; handles may outlive the schedule.
class TimerSchedule : public std::enable_shared_from_this<TimerSchedule> {
public:
    std::unique_ptr<RepeatingTimer> add(TimePoint now, std::chrono::milliseconds interval, Task tick);
    std::optional<TimePoint> nextDeadline() const;
    // Fires the earliest timer due at `now`, if any; a missed period is not caught up.
    bool fireNextDue(TimePoint now);

private:
    struct Entry {
        TimePoint deadline;
        Duration interval;
        Task tick;
    };
    class Handle;

    std::map<std::uint64_t, Entry> timers_;
    std::uint64_t nextId_ = 1;
};

} // namespace vantora
