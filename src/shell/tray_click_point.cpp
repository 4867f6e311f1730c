/*
 * Judges and converts the coordinates a tray host sends with a click, and derives from a point how
 * far the icon reaches across its bar. The functions keep no state; the two that take screens or a
 * bar as arguments work on those alone, while hostPointToScreen() asks Qt for the session's
 * screens.
 */
#include "tray_click_point.h"

#include "shell/x11_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vantora {
namespace {

// The thickest bar a desktop offers (a dock of large icons), in points.
constexpr double kMaxBarThickness = 128;
// Relative points stay within one icon, the largest of which is this wide.
constexpr double kMaxIconSize = 48;

} // namespace

std::optional<QPointF> plausibleTrayPoint(QPointF point, const QList<QRectF>& screens) {
    if (screens.isEmpty()) return std::nullopt;
    double originX = screens.front().left();
    double originY = screens.front().top();
    for (const QRectF& screen : screens) {
        originX = std::min(originX, screen.left());
        originY = std::min(originY, screen.top());
    }
    // Both distances must be small for a rejection: with the origin at (0, 0), the point (20, 10)
    // is dropped, while (600, 10) goes on to the edge test.
    if (point.x() - originX < kMaxIconSize && point.y() - originY < kMaxIconSize) return std::nullopt;
    for (const QRectF& screen : screens) {
        // Half-open, like the pixels the screen covers.
        const bool onScreen = point.x() >= screen.left() && point.x() < screen.right() && point.y() >= screen.top() &&
                              point.y() < screen.bottom();
        if (!onScreen) continue;
        // On a 1920 by 1080 screen at the origin, (1800, 1060) lies 20 from the bottom edge and
        // passes; (900, 500) is 500 from the nearest edge and does not.
        const double nearestEdge = std::min({point.x() - screen.left(), screen.right() - point.x(),
                                             point.y() - screen.top(), screen.bottom() - point.y()});
        if (nearestEdge <= kMaxBarThickness) return point;
    }
    return std::nullopt;
}

QRectF iconSpanAt(QPointF point, TrayEdge edge, const std::optional<QRectF>& bar, const QRectF& screen) {
    const bool horizontal = edge == TrayEdge::top || edge == TrayEdge::bottom;
    if (bar && bar->contains(point))
        return horizontal ? QRectF(point.x(), bar->top(), 0, bar->height())
                          : QRectF(bar->left(), point.y(), bar->width(), 0);
    // The point is taken as the bar's middle, so its distance from the edge is doubled: with the
    // bottom edge at 1080, a click at y 1064 gives a span that starts at 1048 and is 32 high.
    switch (edge) {
    case TrayEdge::top: return {point.x(), screen.top(), 0, 2 * (point.y() - screen.top())};
    case TrayEdge::bottom: return {point.x(), 2 * point.y() - screen.bottom(), 0, 2 * (screen.bottom() - point.y())};
    case TrayEdge::left: return {screen.left(), point.y(), 2 * (point.x() - screen.left()), 0};
    case TrayEdge::right: return {2 * point.x() - screen.right(), point.y(), 2 * (screen.right() - point.x()), 0};
    }
    return {point, QSizeF(0, 0)};
}

QPointF hostPointToScreen(QPoint hostPoint) {
    if (!isX11Session()) return hostPoint;
    // Qt keeps each screen's top-left corner in device pixels and scales distances from it.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QPointF corner = screen->geometry().topLeft();
        // Only the size is scaled, not the corner. At ratio 2 with the corner at (1920, 0), the
        // host's (2120, 40) is 200 and 40 device pixels in, and becomes (2020, 20).
        const QRectF devicePixels(corner, QSizeF(screen->geometry().size()) * screen->devicePixelRatio());
        if (devicePixels.contains(hostPoint))
            return corner + (QPointF(hostPoint) - corner) / screen->devicePixelRatio();
    }
    return hostPoint;
}

} // namespace vantora
