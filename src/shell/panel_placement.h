#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vantora {

// The gap between the tray icon's lower edge and the panel's top edge, in points.
inline constexpr double kPanelGap = 4.0;

// Where the panel's top-left corner goes so that it hangs `kPanelGap` below `iconRect` and is
// centred on it, in Qt's screen coordinates (origin top left, y growing downwards). Not clamped
// to the screen: an icon near an edge may leave part of the panel off the screen.
QPointF panelOrigin(const QRectF& iconRect, const QSizeF& panelSize);

} // namespace vantora
