#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <span>

namespace vantora {

// The gap between the tray icon and the panel, in points.
inline constexpr double kPanelGap = 4.0;

// What the panel hangs from, in Qt's screen coordinates (logical pixels, origin at the top left
// of the whole desktop): the tray icon's frame where the tray says where its icons are (XEmbed),
// otherwise the point clicked on the icon, as an empty rectangle there (a StatusNotifierItem
// host's Activate(x, y)).
struct PanelAnchor {
    QRectF icon;

    static PanelAnchor iconFrame(const QRectF& frame) { return {frame}; }
    static PanelAnchor clickedAt(QPointF point) { return {QRectF(point, QSizeF(0, 0))}; }
};

// One screen as the placement needs it: all of it, and the part that windows may use (without
// the bars that reserve space along its edges).
struct ScreenArea {
    QRectF geometry;
    QRectF available;
};

// The strip along an edge of `screen` that a bar reserves for itself (what its usable area leaves
// out), trying the top, bottom, left and right edges in turn.
std::optional<QRectF> reservedStrip(const ScreenArea& screen);

// Where the icon is taken to be when a click on it comes with no usable position (a tray that
// tells none, a point relative to the icon): across the whole bar reserving a strip of `screen`,
// at its far end, where trays sit (the right end of a top or bottom bar, the bottom of a side
// bar); without such a bar, the usable area's top-right corner.
PanelAnchor assumedTrayIcon(const ScreenArea& screen);

// The screen the anchor lies on: the one holding the anchor's centre, else the nearest one (a
// click on a bar's last row of pixels may be reported just past the screen's edge). `screens`
// must not be empty.
const ScreenArea& screenHolding(const PanelAnchor& anchor, std::span<const ScreenArea> screens);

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

// The panel's frame for `anchor`: on the anchor's screen, along the edge whose strip reserved by
// a bar holds the anchor, or else the edge `trayEdge` finds, placed as `panelOrigin` places it.
QRectF panelFrame(const PanelAnchor& anchor, const std::optional<QRectF>& trayBar, std::span<const ScreenArea> screens,
                  const QSizeF& panelSize);

} // namespace vantora
