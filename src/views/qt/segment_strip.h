#pragma once

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantora {

// Paints the size bar: the segments side by side under one rounded clip (so a segment pushed
// past the end by its minimum width is cut along the bar's rounded end), or the empty track.
class SegmentStrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Each entry a map with "fraction" (a number) and "color".
    Q_PROPERTY(QVariantList segments READ segments WRITE setSegments NOTIFY segmentsChanged)

public:
    explicit SegmentStrip(QQuickItem* parent = nullptr);

    QVariantList segments() const { return segments_; }
    void setSegments(const QVariantList& segments);

    void paint(QPainter* painter) override;

signals:
    void segmentsChanged();

private:
    QVariantList segments_;
};

} // namespace vantora
