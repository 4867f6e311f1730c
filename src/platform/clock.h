#pragma once

#include <atomic>
#include <chrono>

namespace vantora {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// The time source of every throttle and elapsed-time figure, injectable so tests control it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// A clock that moves only when told to; safe to read from any thread.
class FakeClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }
    void advance(Duration by) { ticks_.fetch_add(by.count()); }

private:
    std::atomic<Duration::rep> ticks_{std::chrono::hours(1000).count()};
};

// Whole seconds between two points, truncated.
inline long long wholeSecondsBetween(TimePoint start, TimePoint end) {
    return std::chrono::duration_cast<std::chrono::seconds>(end - start).count();
}

} // namespace vantora
