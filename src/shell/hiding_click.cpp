#include "hiding_click.h"

#include <QLineF>

namespace vantora {
namespace {

// Longer than a click is held and its activation travels, shorter than moving to the icon and
// clicking it on purpose.
constexpr std::chrono::milliseconds kSameClickTime{600};
// Farther than a pointer moves during one click, less than the width of two tray icons.
constexpr double kSameClickDistance = 32;

} // namespace

void HidingClick::hid(Clock::time_point when, std::optional<QPointF> where) {
    when_ = when;
    where_ = where;
}

bool HidingClick::endsWith(Clock::time_point when, std::optional<QPointF> where) {
    if (!when_) return false;
    const bool soonAfter = when >= *when_ && when - *when_ <= kSameClickTime;
    const bool nearby = !where || !where_ || QLineF(*where, *where_).length() <= kSameClickDistance;
    when_.reset();
    return soonAfter && nearby;
}

} // namespace vantora
