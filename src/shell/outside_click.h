#pragma once

#include <QPointF>
#include <QRectF>

namespace vantora {

// Whether a mouse-down at `point` (Qt screen coordinates) should hide the panel: only while it is
// shown, and only outside its frame. The frame is half-open, like the pixels it covers: its left
// and top edges are inside, its right and bottom edges outside.
bool isOutsideClick(bool panelVisible, const QRectF& panelFrame, const QPointF& point);

} // namespace vantora
