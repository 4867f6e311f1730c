#include "views/qt/symbol_icon.h"

#include <QImage>
#include <QPainter>
#include <QQmlFile>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <cmath>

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
    if (!renderer.isValid()) return;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    // Draw the shapes, then keep their coverage and replace their paint with the colour.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage mask(static_cast<int>(std::ceil(width() * scale)), static_cast<int>(std::ceil(height() * scale)),
                QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) return;
    mask.setDevicePixelRatio(scale);
    mask.fill(Qt::transparent);
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&maskPainter, QRectF(0, 0, width(), height()));
    maskPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    maskPainter.fillRect(QRectF(0, 0, width(), height()), color_);
    maskPainter.end();
    painter->drawImage(QPointF(0, 0), mask);
}

} // namespace vantora
