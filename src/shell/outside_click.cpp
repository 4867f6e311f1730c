/*
 * Compares a mouse-down with the panel's frame edge by edge; QRectF::contains would also take the
 * right and bottom edges as inside.
 */
#include "outside_click.h"

namespace vantora {

bool isOutsideClick(bool panelVisible, const QRectF& panelFrame, const QPointF& point) {
    if (!panelVisible) return false;
    const bool inside = point.x() >= panelFrame.left() && point.x() < panelFrame.right() &&
                        point.y() >= panelFrame.top() && point.y() < panelFrame.bottom();
    return !inside;
}

} // namespace vantora
