#include "panel_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantora {
namespace {

// `start` moved into [low, high - length]; to `low` when the length does not fit.
double fitted(double start, double length, double low, double high) {
    return std::max(low, std::min(start, high - length));
}

// How far `point` lies outside `area`; 0 inside it or on its edge.
double distanceOutside(const QRectF& area, QPointF point) {
    const double dx = std::max({area.left() - point.x(), 0.0, point.x() - area.right()});
    const double dy = std::max({area.top() - point.y(), 0.0, point.y() - area.bottom()});
    return std::hypot(dx, dy);
}

// The edge whose strip, reserved by a bar, holds `point`.
std::optional<TrayEdge> reservedStripHolding(QPointF point, const ScreenArea& screen) {
    const QRectF& usable = screen.available;
    if (point.y() < usable.top()) return TrayEdge::top;
    if (point.y() >= usable.bottom()) return TrayEdge::bottom;
    if (point.x() < usable.left()) return TrayEdge::left;
    if (point.x() >= usable.right()) return TrayEdge::right;
    return std::nullopt;
}

} // namespace

std::optional<QRectF> reservedStrip(const ScreenArea& screen) {
    const QRectF& all = screen.geometry;
    const QRectF& usable = screen.available;
    if (usable.top() > all.top()) return QRectF(all.left(), all.top(), all.width(), usable.top() - all.top());
    if (usable.bottom() < all.bottom())
        return QRectF(all.left(), usable.bottom(), all.width(), all.bottom() - usable.bottom());
    if (usable.left() > all.left()) return QRectF(all.left(), all.top(), usable.left() - all.left(), all.height());
    if (usable.right() < all.right())
        return QRectF(usable.right(), all.top(), all.right() - usable.right(), all.height());
    return std::nullopt;
}

PanelAnchor assumedTrayIcon(const ScreenArea& screen) {
    // On the last column or row of pixels, which belongs to the strip and the screen.
    const std::optional<QRectF> strip = reservedStrip(screen);
    if (!strip) return PanelAnchor::clickedAt({screen.available.right() - 1, screen.available.top()});
    if (strip->width() >= strip->height())
        return PanelAnchor::iconFrame(QRectF(strip->right() - 1, strip->top(), 0, strip->height()));
    return PanelAnchor::iconFrame(QRectF(strip->left(), strip->bottom() - 1, strip->width(), 0));
}

const ScreenArea& screenHolding(const PanelAnchor& anchor, std::span<const ScreenArea> screens) {
    const QPointF centre = anchor.icon.center();
    // Half-open like the pixels, so that a point on the border of two screens has one of them.
    const auto holds = [&centre](const ScreenArea& screen) {
        const QRectF& area = screen.geometry;
        return centre.x() >= area.left() && centre.x() < area.right() && centre.y() >= area.top() &&
               centre.y() < area.bottom();
    };
    if (const auto found = std::ranges::find_if(screens, holds); found != screens.end()) return *found;
    return *std::ranges::min_element(
        screens, {}, [&centre](const ScreenArea& screen) { return distanceOutside(screen.geometry, centre); });
}

TrayEdge trayEdge(const QRectF& anchor, const std::optional<QRectF>& trayBar, const QRectF& screen) {
    // A bar is at least twice as long as it is thick; a square tray holding one icon, or a
    // window covering the screen (a desktop), does not tell.
    if (trayBar && trayBar->width() >= 2 * trayBar->height())
        return trayBar->center().y() < screen.center().y() ? TrayEdge::top : TrayEdge::bottom;
    if (trayBar && trayBar->height() >= 2 * trayBar->width())
        return trayBar->center().x() < screen.center().x() ? TrayEdge::left : TrayEdge::right;
    const QPointF centre = anchor.center();
    const std::array<std::pair<double, TrayEdge>, 4> distances{{
        {centre.y() - screen.top(), TrayEdge::top},
        {screen.bottom() - centre.y(), TrayEdge::bottom},
        {centre.x() - screen.left(), TrayEdge::left},
        {screen.right() - centre.x(), TrayEdge::right},
    }};
    // The first of equally near edges wins.
    return std::ranges::min(distances, {}, &std::pair<double, TrayEdge>::first).second;
}

QPointF panelOrigin(const QRectF& anchor, TrayEdge edge, const QSizeF& panelSize, const QRectF& available) {
    const double width = panelSize.width();
    const double height = panelSize.height();
    QPointF origin(anchor.center().x() - width / 2, anchor.center().y() - height / 2);
    switch (edge) {
    case TrayEdge::top: origin.setY(anchor.bottom() + kPanelGap); break;
    case TrayEdge::bottom: origin.setY(anchor.top() - kPanelGap - height); break;
    case TrayEdge::left: origin.setX(anchor.right() + kPanelGap); break;
    case TrayEdge::right: origin.setX(anchor.left() - kPanelGap - width); break;
    }
    return {fitted(origin.x(), width, available.left(), available.right()),
            fitted(origin.y(), height, available.top(), available.bottom())};
}

QRectF panelFrame(const PanelAnchor& anchor, const std::optional<QRectF>& trayBar, std::span<const ScreenArea> screens,
                  const QSizeF& panelSize) {
    const ScreenArea& screen = screenHolding(anchor, screens);
    // A bar that reserves a strip of the screen says best where it is.
    const TrayEdge edge =
        reservedStripHolding(anchor.icon.center(), screen).value_or(trayEdge(anchor.icon, trayBar, screen.geometry));
    return {panelOrigin(anchor.icon, edge, panelSize, screen.available), panelSize};
}

} // namespace vantora
