#include "panel_placement.h"

namespace vantora {

QPointF panelOrigin(const QRectF& iconRect, const QSizeF& panelSize) {
    return {iconRect.center().x() - panelSize.width() * 0.5, iconRect.bottom() + kPanelGap};
}

} // namespace vantora
