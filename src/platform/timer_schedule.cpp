/*
 * Keeps repeating timers in a map by id and scans it for the earliest deadline. A caller can sleep
 * until nextDeadline, then repeat fireNextDue until it returns false, as one call runs at most one
 * tick.
 */
#include "timer_schedule.h"

#include <algorithm>

namespace vantora {

class TimerSchedule::Handle final : public RepeatingTimer {
public:
    Handle(std::weak_ptr<TimerSchedule> schedule, std::uint64_t id) : schedule_(std::move(schedule)), id_(id) {}
    ~Handle() override {
        if (auto schedule = schedule_.lock()) schedule->timers_.erase(id_);
    }

private:
    std::weak_ptr<TimerSchedule> schedule_;
    std::uint64_t id_;
};

std::unique_ptr<RepeatingTimer> TimerSchedule::add(TimePoint now, std::chrono::milliseconds interval, Task tick) {
    const auto id = nextId_++;
    timers_.emplace(id, Entry{now + interval, interval, std::move(tick)});
    // The schedule must be owned by a shared_ptr; otherwise the handle's weak pointer is empty and
    // its destructor erases nothing.
    return std::make_unique<Handle>(weak_from_this(), id);
}

std::optional<TimePoint> TimerSchedule::nextDeadline() const {
    if (timers_.empty()) return std::nullopt;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; })
        ->second.deadline;
}

bool TimerSchedule::fireNextDue(TimePoint now) {
    auto due = std::min_element(timers_.begin(), timers_.end(),
                                [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
    if (due == timers_.end() || due->second.deadline > now) return false;
    Entry& entry = due->second;
    entry.deadline += entry.interval;
    // Due at 100 with interval 50 and fired at 120, the next deadline is 150; fired at 170, it is
    // 220.
    if (entry.deadline <= now) entry.deadline = now + entry.interval;
    // The tick may destroy its own handle, which erases the entry: run a copy.
    Task tick = entry.tick;
    tick();
    return true;
}

} // namespace vantora
