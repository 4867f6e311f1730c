#pragma once

#include "shell/shm_buffer.h"
#include "shell/wayland_connection.h"

#include <QEvent>
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <array>
#include <memory>

class QQuickRenderControl;
class QQuickWindow;
struct wl_callback;
struct zwlr_layer_surface_v1;

namespace vantora {

// Shows a Qt Quick scene in a layer surface of the Wayland compositor: placed where asked on an
// output, above other windows and full-screen ones, in no task list and on every workspace, and
// given keyboard focus on demand, so that losing it tells of a click elsewhere. Qt Quick's
// software renderer draws the scene into shared memory, and the seat's pointer is handed to
// the scene. The scene window itself is never shown.
class LayerSurfacePanel : public QObject, private SeatListener {
    Q_OBJECT

public:
    LayerSurfacePanel(WaylandConnection& connection, QQuickWindow& scene, QQuickRenderControl& renderControl);
    ~LayerSurfacePanel() override;

    // Shows the scene with its top-left corner at `position` from the top-left corner of the
    // output the compositor picks: the one the user used last, where the tray was just clicked.
    void show(QPoint position);
    // Shows the scene `gap` below the top of the usable area of that output (what the bars'
    // reserved strips leave), at its right end.
    void showAtTopRightOfUsableArea(int gap);
    void hide();
    bool isShown() const { return surface_ != nullptr; }

signals:
    // It lost the keyboard focus while shown, or the compositor took it away.
    void dismissed();

private:
    struct Listeners;

    // A new layer surface, `anchor`ed to edges of the output (the protocol's anchor bits) with
    // `margins` from them, taking the bars' reserved strips into account unless `exclusiveZone`
    // is -1.
    void open(uint32_t anchor, int32_t exclusiveZone, QMargins margins);
    void configured(uint32_t serial);
    void scheduleFrame();
    void renderFrame();
    ShmBuffer* freeBuffer();
    void sendMouseEvent(QEvent::Type type, Qt::MouseButton button);

    void pointerEntered(wl_surface* surface, QPointF position) override;
    void pointerLeft(wl_surface* surface) override;
    void pointerMoved(QPointF position) override;
    void pointerButton(Qt::MouseButton button, bool pressed) override;
    void pointerScrolled(QPoint angleDelta) override;
    void keyboardLeft(wl_surface* surface) override;

    WaylandConnection& connection_;
    QQuickWindow& scene_;
    QQuickRenderControl& renderControl_;
    // The scene as last rendered. The renderer repaints only what changed since the frame
    // before, so it keeps one image; each frame is copied into a buffer the compositor is done with.
    QImage frame_;
    std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
    QTimer frameTimer_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    bool configured_ = false;
    bool sceneChanged_ = true;
    bool framePending_ = false;
    bool pointerInside_ = false;
    QPointF pointer_;
    Qt::MouseButtons buttons_;
};

} // namespace vantora
