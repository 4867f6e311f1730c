#pragma once

#include "shell/panel_placement.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace vantora {

// The point a StatusNotifierItem host sent with a click (Activate(x, y)), in Qt screen
// coordinates, when it is plausibly a point on a tray bar: on one of `screens`, no farther from
// that screen's nearest edge than a bar is thick. Hosts that send the point relative to the icon
// instead (waybar) send small numbers, which fall in the square at the origin of the screens'
// space; a point there is not trusted either.
std::optional<QPointF> plausibleTrayPoint(QPointF point, const QList<QRectF>& screens);

// The clicked icon's extent across its bar, from a point on it: along the bar it is the point,
// across it the bar's thickness where the bar's window is known, else as far beyond the point
// as the screen's edge lies before it (the icon is centred on its bar).
QRectF iconSpanAt(QPointF point, TrayEdge edge, const std::optional<QRectF>& bar, const QRectF& screen);

// A point a tray host sent in its window system's pixels, in Qt screen coordinates: on X11 the
// host counts device pixels, which differ from Qt's when Qt scales the screen.
QPointF hostPointToScreen(QPoint hostPoint);

} // namespace vantora
