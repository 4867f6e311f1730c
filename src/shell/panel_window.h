#pragma once

#include "shell/wayland_connection.h"

#include <QObject>
#include <QPointF>
#include <QQuickView>
#include <QRectF>
#include <QSizeF>
#include <memory>

class QQuickRenderControl;

namespace vantora {

class LayerSurfacePanel;

// The panel view's host. With a tray it floats next to the tray icon: frameless, above other
// windows, on every workspace and out of task lists; in a window of the window system, or in a
// layer surface of the Wayland compositor where one is given. Without a tray it is an ordinary
// window titled "Vantora". Either way it is created hidden and keeps its view while hidden.
class PanelWindow : public QObject {
    Q_OBJECT

public:
    enum class Style {
        // Never takes keyboard focus from the application in front; clicks elsewhere are watched
        // by other means.
        floating,
        // Takes focus when shown and is dismissed when it loses it: for desktops that tell an
        // application of a click in another one only through focus. A layer surface floats so.
        focusedFloating,
        ordinaryWindow,
    };

    // A floating panel in a layer surface on `layerShell`, or a window where it is null.
    PanelWindow(Style style, QSizeF size, std::unique_ptr<WaylandConnection> layerShell = nullptr);
    ~PanelWindow() override;

    Style style() const { return style_; }
    // The view: load the panel's content into it. In a layer surface it is never shown itself.
    QQuickView& view() { return *view_; }
    const QQuickView& view() const { return *view_; }
    bool isInLayerSurface() const { return layerSurface_ != nullptr; }

    // Whether a floating panel takes the keyboard as it opens. Opened by a click it leaves it
    // with the application in front; opened from the keyboard it takes it, so that Tab works at
    // once. The other styles are unaffected.
    enum class Keyboard { leave, take };

    // Floating styles: shows the panel with its top-left corner at `origin`, screen coordinates.
    void showAt(QPointF origin, Keyboard keyboard);
    // In a layer surface: shows the panel `kPanelGap` below the top of the usable area of the
    // output the compositor picks, at its right end, below a top bar's tray.
    void showAtTopRightOfUsableArea();
    // Shows the ordinary window.
    void show();
    void hide();
    bool isShown() const;
    // Where it is on the screen, in Qt's screen coordinates.
    QRectF frame() const { return QRectF(view_->geometry()); }

signals:
    // The window system closed the floating panel, or it lost focus (focused style): either way
    // the user turned to something else.
    void dismissed();
    // The window system closed the ordinary window (its close button, or a window manager's close).
    void closedByWindowSystem();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void maskCornersWithoutCompositor();

    Style style_;
    std::unique_ptr<WaylandConnection> layerShell_;
    std::unique_ptr<QQuickRenderControl> renderControl_;
    std::unique_ptr<QQuickView> view_;
    std::unique_ptr<LayerSurfacePanel> layerSurface_;
};

// The floating panel that suits this desktop: in a layer surface where the Wayland compositor
// offers the layer shell (wlroots compositors, KWin), which places it where asked; a window that
// takes focus on XWayland (mutter), where only focus tells of a click in a native window; a
// window that takes none on X11, where every click elsewhere can be watched.
std::unique_ptr<PanelWindow> floatingPanelForThisDesktop(QSizeF size);

} // namespace vantora
