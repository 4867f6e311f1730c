#include "panel_window.h"

#include "shell/layer_surface_panel.h"
#include "shell/panel_placement.h"
#include "shell/wayland_connection.h"
#include "shell/x11_desktop.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQuickRenderControl>
#include <QRegion>
#include <QScreen>

namespace vantora {
namespace {

constexpr double kCornerRadius = 18.0;
// Behind the panel view's own translucent background where the window cannot be transparent.
const QColor kOpaqueBackground(30, 30, 32);

} // namespace

std::unique_ptr<PanelWindow> floatingPanelForThisDesktop(QSizeF size) {
    if (auto layerShell = WaylandConnection::openWithLayerShell())
        return std::make_unique<PanelWindow>(PanelWindow::Style::focusedFloating, size, std::move(layerShell));
    const auto style = isXWaylandDisplay() ? PanelWindow::Style::focusedFloating : PanelWindow::Style::floating;
    return std::make_unique<PanelWindow>(style, size);
}

PanelWindow::PanelWindow(Style style, QSizeF size, std::unique_ptr<WaylandConnection> layerShell)
    : style_(style), layerShell_(style == Style::ordinaryWindow ? nullptr : std::move(layerShell)) {
    if (layerShell_) {
        // Rendered for the layer surface rather than into a window of its own.
        renderControl_ = std::make_unique<QQuickRenderControl>();
        view_ = std::make_unique<QQuickView>(QUrl(), renderControl_.get());
    } else {
        view_ = std::make_unique<QQuickView>();
    }
    const QSize fixed = size.toSize();
    view_->resize(fixed);
    view_->setMinimumSize(fixed);
    view_->setMaximumSize(fixed);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->installEventFilter(this);
    // Also the floating panel's name for assistive tools.
    view_->setTitle(QStringLiteral("Vantora"));
    if (style_ == Style::ordinaryWindow) {
        view_->setFlags(Qt::Window);
        view_->setColor(kOpaqueBackground);
        return;
    }
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // Not taking focus, a managed window stays out of task lists; taking it, it would be in the
    // window switcher (mutter's), so the window manager does not manage it at all.
    flags |= style_ == Style::floating ? Qt::WindowDoesNotAcceptFocus : Qt::X11BypassWindowManagerHint;
    view_->setFlags(flags);
    QSurfaceFormat surface = view_->format();
    surface.setAlphaBufferSize(8);
    view_->setFormat(surface);
    view_->setColor(Qt::transparent);
    if (layerShell_) {
        layerSurface_ = std::make_unique<LayerSurfacePanel>(*layerShell_, *view_, *renderControl_);
        connect(layerSurface_.get(), &LayerSurfacePanel::dismissed, this, &PanelWindow::dismissed);
    }
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::showAt(QPointF origin, Keyboard keyboard) {
    view_->setPosition(origin.toPoint());
    if (layerSurface_) {
        const QScreen* screen = QGuiApplication::screenAt(view_->geometry().center());
        const QPoint screenCorner = screen ? screen->geometry().topLeft() : QPoint();
        layerSurface_->show(view_->position() - screenCorner);
        return;
    }
    if (style_ == Style::floating) view_->setFlag(Qt::WindowDoesNotAcceptFocus, keyboard == Keyboard::leave);
    applyFloatingPanelHints(*view_);
    maskCornersWithoutCompositor();
    view_->show();
    if (style_ == Style::focusedFloating && !takeInputFocus(*view_)) view_->requestActivate();
    if (style_ == Style::floating && keyboard == Keyboard::take) view_->requestActivate();
}

void PanelWindow::showAtTopRightOfUsableArea() {
    if (layerSurface_) layerSurface_->showAtTopRightOfUsableArea(static_cast<int>(kPanelGap));
}

void PanelWindow::show() {
    view_->show();
}

void PanelWindow::hide() {
    if (layerSurface_)
        layerSurface_->hide();
    else
        view_->hide();
}

bool PanelWindow::isShown() const {
    return layerSurface_ ? layerSurface_->isShown() : view_->isVisible();
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.get()) return false;
    switch (event->type()) {
    case QEvent::Close:
        // Let the window close first, then tell.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (style_ == Style::ordinaryWindow)
                    emit closedByWindowSystem();
                else
                    emit dismissed();
            },
            Qt::QueuedConnection);
        break;
    case QEvent::MouseButtonPress:
        // A click inside gives the panel the keyboard, for Tab, Return and Escape.
        if (style_ == Style::floating && !view_->isActive()) {
            view_->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            view_->requestActivate();
        }
        break;
    case QEvent::FocusOut:
        // Hiding the window takes its focus too; only a shown panel is dismissed.
        if (style_ == Style::focusedFloating && view_->isVisible()) emit dismissed();
        break;
    default: break;
    }
    return false;
}

void PanelWindow::maskCornersWithoutCompositor() {
    // Without a compositor transparent pixels show as black; cut the rounded corners instead.
    if (!isX11Session()) return;
    if (hasCompositingManager()) {
        view_->setMask(QRegion());
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), view_->size()), kCornerRadius, kCornerRadius);
    view_->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace vantora
