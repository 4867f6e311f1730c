/*
 * Plays short scripts of calls against a throttle that reads a hand-driven clock, and checks which
 * reports get through. Each script has its own clock and throttle, so nothing carries over from
 * one case to the next. In each step the clock moves first and the call follows, so a step's
 * outcome belongs to the time after the move.
 */
#include "model/progress_throttle.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantora {
namespace {

using namespace std::chrono_literals;

enum class Call { admit, noteSent, restart };

struct Step {
    std::chrono::milliseconds after; // since the previous step
    Call call;
    bool admitted = false; // for `admit` only
};

TEST(ProgressThrottle, FirstReportAtOnceThenAtMostOnceASecond) {
    const struct {
        const char* name;
        // In the first case the calls fall at 0, 0, 600, 999, 1000 and 1999 ms. The one at 1000 ms
        // passes because the interval began at 0; counted from the drop at 600 ms, it would be
        // held back until 1600 ms.
        std::vector<Step> steps;
    } cases[] = {
        {"the interval counts from the report that went out, not from a dropped one",
         {{0ms, Call::admit, true},
          {0ms, Call::admit, false},
          {600ms, Call::admit, false},
          {399ms, Call::admit, false},
          {1ms, Call::admit, true},
          {999ms, Call::admit, false}}},
        {"a report sent regardless starts the interval again",
         {{0ms, Call::admit, true}, {500ms, Call::noteSent}, {700ms, Call::admit, false}, {300ms, Call::admit, true}}},
        {"after a restart the next report goes out at once",
         {{0ms, Call::admit, true}, {10ms, Call::restart}, {0ms, Call::admit, true}, {0ms, Call::admit, false}}},
        {"a report sent regardless before any other still holds back the next",
         {{0ms, Call::noteSent}, {0ms, Call::admit, false}, {1s, Call::admit, true}}},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        ProgressThrottle throttle(clock);
        for (std::size_t index = 0; index < c.steps.size(); ++index) {
            const Step& step = c.steps[index];
            clock.advance(step.after);
            switch (step.call) {
            case Call::admit: EXPECT_EQ(throttle.admit(), step.admitted) << c.name << ", step " << index; break;
            case Call::noteSent: throttle.noteSent(); break;
            case Call::restart: throttle.restart(); break;
            }
        }
    }
}

} // namespace
} // namespace vantora
