/*
 * Paints an SVG in a single colour: the artwork is rendered through `tintedImage` and the result
 * drawn at the item's origin. The file is loaded again on each paint, so nothing cached needs
 * resetting when a property changes.
 */
#include "views/qt/symbol_icon.h"

#include "views/qt/tinted_image.h"

#include <QQmlFile>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace vantora {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void SymbolIcon::setSource(const QUrl& source) {
    if (source == source_) return;
    source_ = source;
    update();
    emit sourceChanged();
}

void SymbolIcon::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void SymbolIcon::paint(QPainter* painter) {
    QSvgRenderer renderer(QQmlFile::urlToLocalFileOrQrc(source_));
    // An empty or unreadable source leaves the item blank.
    if (!renderer.isValid()) return;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    // Until the item is in a window there is no pixel ratio to ask for, so 1 is used.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage image = tintedImage(
        QSizeF(width(), height()), scale,
        [&renderer](QPainter& artwork, const QRectF& area) { renderer.render(&artwork, area); }, color_);
    if (!image.isNull()) painter->drawImage(QPointF(0, 0), image);
}

} // namespace vantora
