/*
 * Renders artwork into a transparent pixel buffer, then recolours it in place, so the callback's
 * alpha survives and its colours do not.
 */
#include "views/qt/tinted_image.h"

#include <cmath>

namespace vantora {

QImage tintedImage(QSizeF size, qreal scale, const Artwork& draw, const QColor& tint) {
    // Rounded up so that a partly covered edge keeps its pixel: 10.5 points at scale 1.5 give
    // 15.75, hence 16.
    QImage image(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    const QRectF area(QPointF(0, 0), size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, area);
    // SourceIn scales the tint by the alpha already drawn, so it must follow the artwork.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, tint);
    painter.end();
    return image;
}

} // namespace vantora
