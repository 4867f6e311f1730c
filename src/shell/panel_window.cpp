#include "panel_window.h"

#include "shell/x11_desktop.h"

#include <QPainterPath>
#include <QRegion>

namespace vantora {
namespace {

constexpr double kCornerRadius = 18.0;
// Behind the panel view's own translucent background where the window cannot be transparent.
const QColor kOpaqueBackground(30, 30, 32);

} // namespace

PanelWindow::PanelWindow(Style style, QSizeF size) : style_(style) {
    const QSize fixed = size.toSize();
    resize(fixed);
    setMinimumSize(fixed);
    setMaximumSize(fixed);
    setResizeMode(QQuickView::SizeRootObjectToView);
    if (style_ == Style::floating) {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        setColor(Qt::transparent);
    } else {
        setFlags(Qt::Window);
        setTitle(QStringLiteral("Vantora"));
        setColor(kOpaqueBackground);
    }
}

void PanelWindow::showAt(QPointF origin) {
    setPosition(origin.toPoint());
    applyFloatingPanelHints(*this);
    maskCornersWithoutCompositor();
    show();
}

bool PanelWindow::event(QEvent* event) {
    const bool handled = QQuickView::event(event);
    if (event->type() == QEvent::Close && event->isAccepted()) emit closedByWindowSystem();
    return handled;
}

void PanelWindow::maskCornersWithoutCompositor() {
    // Without a compositor transparent pixels show as black; cut the rounded corners instead.
    if (!isX11Session()) return;
    if (hasCompositingManager()) {
        setMask(QRegion());
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size()), kCornerRadius, kCornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace vantora
