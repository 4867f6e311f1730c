#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <functional>

namespace vantora {

using Artwork = std::function<void(QPainter&, const QRectF&)>;

// Draws black-on-transparent artwork into `size` points at `scale` pixels a point, then keeps
// only its coverage and paints that in `tint`: one colour, with the artwork's soft edges. A null
// image where the size holds no pixel.
QImage tintedImage(QSizeF size, qreal scale, const Artwork& draw, const QColor& tint);

} // namespace vantora
