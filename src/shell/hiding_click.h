#pragma once

#include <QPointF>
#include <chrono>
#include <optional>

namespace vantora {

// The mouse-down that last hid the panel from outside it. Tray hosts tell of a click on the
// icon only at its release, after that same click's mouse-down has already hidden the panel as
// a click elsewhere; this tells such an activation apart, so that it is taken as the second
// click that closes the panel, not as a first one that opens it again.
class HidingClick {
public:
    using Clock = std::chrono::steady_clock;

    // The panel was just hidden by a mouse-down at `where`, when known.
    void hid(Clock::time_point when, std::optional<QPointF> where);

    // Whether an activation of the tray icon at `when`, where the host says it was clicked,
    // ends the click that hid the panel. Each hiding click matches one activation at most.
    bool endsWith(Clock::time_point when, std::optional<QPointF> where);

private:
    std::optional<Clock::time_point> when_;
    std::optional<QPointF> where_;
};

} // namespace vantora
