#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace vantora {

// The gap between the tray icon and the panel, in points.
inline constexpr double kPanelGap = 4.0;

// The screen edge a tray lies along.
enum class TrayEdge { top, bottom, left, right };

// Which edge of `screen` the tray holding `anchor` (the icon, or the pointer on it) lies along.
// `trayBar` is the tray host's window where known: a wide one lies along the top or bottom edge,
// a tall one along the left or right edge, whichever half of the screen holds it. Without a bar
// that is clearly wide or tall, the edge nearest to the anchor's centre, the top one on a tie.
TrayEdge trayEdge(const QRectF& anchor, const std::optional<QRectF>& trayBar, const QRectF& screen);

// Where the panel's top-left corner goes, in Qt's screen coordinates (origin top left, y growing
// downwards): `kPanelGap` from `anchor` on the side facing the inside of the screen (below a top
// tray, above a bottom one, beside a left or right one), centred on the anchor, then moved just
// far enough to lie wholly inside `available`, the usable area of the anchor's screen. A panel
// larger than that area keeps its top-left corner inside it.
QPointF panelOrigin(const QRectF& anchor, TrayEdge edge, const QSizeF& panelSize, const QRectF& available);

} // namespace vantora
