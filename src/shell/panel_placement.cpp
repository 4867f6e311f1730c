#include "panel_placement.h"

#include <algorithm>
#include <array>

namespace vantora {
namespace {

// `start` moved into [low, high - length]; to `low` when the length does not fit.
double fitted(double start, double length, double low, double high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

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

} // namespace vantora
