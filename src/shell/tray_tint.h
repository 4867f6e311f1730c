#pragma once

#include <QColor>
#include <QRect>
#include <optional>

namespace vantora {

// The tint that stands out from what the screen shows in `area` (screen coordinates) now: light
// on a dark bar, dark on a light one. None where the screen cannot be read (Wayland).
std::optional<QColor> tintAgainstScreenArea(QRect area);

// The tint for a StatusNotifierItem glyph, before any click tells where it sits: the colour the
// X11 tray publishes (XFCE), else one standing out from the bar along the primary screen's edge,
// else light, since the bars of the desktops that host these icons are dark unless the user
// chose otherwise (GNOME's black bar, waybar's dark grey).
QColor statusNotifierTint();

} // namespace vantora
