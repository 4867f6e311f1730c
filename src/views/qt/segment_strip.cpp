/*
 * Draws the size bar from a list of maps, repainting when the list or the item's size changes.
 * Painting collects the fractions, has `segmentWidths` turn them into widths for the current item
 * width, then lays the segments out from left to right.
 */
#include "views/qt/segment_strip.h"

#include "views/view_logic.h"

#include <QPainter>
#include <QPainterPath>

namespace vantora {
namespace {

constexpr qreal kBarRadius = 5;
constexpr qreal kSegmentRadius = 4;
const QColor kEmptyTrack = QColor::fromRgbF(1, 1, 1, 0.08f);

} // namespace

SegmentStrip::SegmentStrip(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void SegmentStrip::setSegments(const QVariantList& segments) {
    // Setting an equal list neither repaints nor signals.
    if (segments == segments_) return;
    segments_ = segments;
    update();
    emit segmentsChanged();
}

void SegmentStrip::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    // Without this an outline would be stroked around each shape.
    painter->setPen(Qt::NoPen);
    const QRectF bar(0, 0, width(), height());
    if (segments_.isEmpty()) {
        painter->setBrush(kEmptyTrack);
        painter->drawRoundedRect(bar, kBarRadius, kBarRadius);
        return;
    }
    std::vector<double> fractions;
    for (const QVariant& segment : segments_) fractions.push_back(segment.toMap().value("fraction").toDouble());
    const std::vector<double> widths = segmentWidths(fractions, width());
    QPainterPath clip;
    clip.addRoundedRect(bar, kBarRadius, kBarRadius);
    painter->setClipPath(clip);
    qreal x = 0;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        // Relies on `segmentWidths` returning one width per fraction, in the same order.
        const auto segmentWidth = widths[static_cast<std::size_t>(i)];
        painter->setBrush(segments_[i].toMap().value("color").value<QColor>());
        painter->drawRoundedRect(QRectF(x, 0, segmentWidth, height()), kSegmentRadius, kSegmentRadius);
        // With widths 40 and 20 the second segment starts at 40 plus the spacing.
        x += segmentWidth + kBarSegmentSpacing;
    }
}

} // namespace vantora
