/*
 * Runs a layer surface from creation to teardown and draws a Qt Quick scene into it. open()
 * commits a surface without a buffer, the compositor's configure event permits the first frame,
 * and from then on scene changes and frame callbacks drive renderFrame(). A frame is rendered into
 * frame_, then copied into one of two shared buffers. Pointer events for the surface are rebuilt
 * as Qt events and sent straight to the scene window. Losing focus or the surface only emits
 * dismissed(); the panel counts as shown until hide() resets its state.
 */
#include "layer_surface_panel.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QWheelEvent>
#include <cstring>
#include <wayland-client.h>

namespace vantora {

// The C callbacks of the layer surface and of frame callbacks; `data` is the panel.
struct LayerSurfacePanel::Listeners {
    static LayerSurfacePanel& of(void* data) { return *static_cast<LayerSurfacePanel*>(data); }

    static void configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
        // The size is ours to choose (we set it), so only the serial counts.
        of(data).configured(serial);
    }
    static void closed(void* data, zwlr_layer_surface_v1*) { emit of(data).dismissed(); }
    static void frameDone(void* data, wl_callback* callback, uint32_t) {
        LayerSurfacePanel& self = of(data);
        // A frame callback fires once. It must be cleared before the call below, because
        // renderFrame() returns early while one is outstanding.
        wl_callback_destroy(callback);
        self.frameCallback_ = nullptr;
        if (self.framePending_) self.renderFrame();
    }

    // libwayland keeps a pointer to the listener, not a copy, so both tables need static storage.
    static constexpr zwlr_layer_surface_v1_listener layerSurface{.configure = configure, .closed = closed};
    static constexpr wl_callback_listener frame{.done = frameDone};
};

LayerSurfacePanel::LayerSurfacePanel(WaylandConnection& connection, QQuickWindow& scene,
                                     QQuickRenderControl& renderControl)
    : connection_(connection), scene_(scene), renderControl_(renderControl) {
    frameTimer_.setSingleShot(true);
    // With no delay, the timer fires on the next pass of the event loop, so a burst of change
    // signals leads to one frame.
    frameTimer_.setInterval(0);
    connect(&frameTimer_, &QTimer::timeout, this, &LayerSurfacePanel::renderFrame);
    connect(&renderControl_, &QQuickRenderControl::sceneChanged, this, [this] {
        sceneChanged_ = true;
        scheduleFrame();
    });
    // A render request alone leaves sceneChanged_ as it is, so the frame can skip polishing and
    // syncing.
    connect(&renderControl_, &QQuickRenderControl::renderRequested, this, &LayerSurfacePanel::scheduleFrame);
    connect(&connection_, &WaylandConnection::lost, this, [this] {
        if (isShown()) emit dismissed();
    });
    // No initialize(): that sets up a graphics device, which the software renderer has none of.
}

LayerSurfacePanel::~LayerSurfacePanel() {
    hide();
}

void LayerSurfacePanel::show(QPoint position) {
    // Placed from the output's corner as asked, not pushed aside by the bars' reserved strips.
    open(ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT, -1,
         QMargins(position.x(), position.y(), 0, 0));
}

void LayerSurfacePanel::showAtTopRightOfUsableArea(int gap) {
    // Kept clear of the bars' reserved strips, so that the margin counts from their inner edge.
    open(ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT, 0, QMargins(0, gap, 0, 0));
}

void LayerSurfacePanel::open(uint32_t anchor, int32_t exclusiveZone, QMargins margins) {
    if (isShown()) hide();
    const QSize size = scene_.size();
    // The render target points at frame_, so a new size needs both a new image and a new target.
    // The fresh image holds nothing of the scene yet, hence the forced sync.
    if (frame_.size() != size) {
        frame_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        frame_.fill(Qt::transparent);
        scene_.setRenderTarget(QQuickRenderTarget::fromPaintDevice(&frame_));
        sceneChanged_ = true;
    }
    surface_ = wl_compositor_create_surface(connection_.compositor());
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell(), surface_, nullptr,
                                                          ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vantora");
    zwlr_layer_surface_v1_add_listener(layerSurface_, &Listeners::layerSurface, this);
    zwlr_layer_surface_v1_set_size(layerSurface_, static_cast<uint32_t>(size.width()),
                                   static_cast<uint32_t>(size.height()));
    zwlr_layer_surface_v1_set_anchor(layerSurface_, anchor);
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, exclusiveZone);
    // The protocol's order is top, right, bottom, left, while QMargins is built from left, top,
    // right, bottom. show(QPoint(100, 40)) therefore sends 40, 0, 0, 100.
    zwlr_layer_surface_v1_set_margin(layerSurface_, margins.top(), margins.right(), margins.bottom(), margins.left());
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    // The first commit carries no buffer; the compositor answers with configure.
    wl_surface_commit(surface_);
    connection_.setSeatListener(this);
    connection_.flush();
}

void LayerSurfacePanel::hide() {
    if (!isShown()) return;
    // Must come while surface_ is still set, since pointerLeft() compares against it. The scene
    // gets its leave event and no hover or held button carries over to the next showing.
    if (pointerInside_) pointerLeft(surface_);
    connection_.setSeatListener(nullptr);
    frameTimer_.stop();
    // Destroying the callback keeps frameDone() from running for a surface that is gone.
    if (frameCallback_) wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    // The layer surface is built on the plain surface, so it is destroyed first.
    zwlr_layer_surface_v1_destroy(layerSurface_);
    wl_surface_destroy(surface_);
    layerSurface_ = nullptr;
    surface_ = nullptr;
    configured_ = false;
    framePending_ = false;
    // The compositor may keep the last buffer until the surface is gone; fresh ones next time.
    for (auto& buffer : buffers_) buffer.reset();
    connection_.flush();
}

void LayerSurfacePanel::configured(uint32_t serial) {
    // The protocol wants the configure acknowledged before the commit that answers it, and no
    // buffer attached before the first one. A later configure while a frame is outstanding is
    // drawn when that frame's callback arrives.
    zwlr_layer_surface_v1_ack_configure(layerSurface_, serial);
    configured_ = true;
    framePending_ = true;
    renderFrame();
}

void LayerSurfacePanel::scheduleFrame() {
    framePending_ = true;
    // Before the configure event or during an outstanding callback, the pending flag is enough:
    // configured() and frameDone() draw from there. Only an idle surface needs the timer.
    if (configured_ && !frameCallback_ && !frameTimer_.isActive()) frameTimer_.start();
}

void LayerSurfacePanel::renderFrame() {
    // A frame the compositor has not shown yet holds the next one back, so that an animation
    // draws no faster than the screen shows.
    if (!configured_ || frameCallback_) return;
    ShmBuffer* buffer = freeBuffer();
    if (!buffer) return; // drawn once the compositor lets one go and asks for a frame
    // Cleared only with a buffer in hand, so the early returns above leave the request standing.
    framePending_ = false;
    // Polishing settles the items' layout and has to precede the sync that hands them to the
    // renderer.
    if (sceneChanged_) renderControl_.polishItems();
    renderControl_.beginFrame();
    if (sceneChanged_) renderControl_.sync();
    sceneChanged_ = false;
    renderControl_.render();
    renderControl_.endFrame();
    // Copies the image as one block, so the buffer must have the same size and line length. At 360
    // by 480 pixels of 4 bytes that is 691200 bytes.
    std::memcpy(buffer->image().bits(), frame_.constBits(), static_cast<std::size_t>(frame_.sizeInBytes()));

    // The callback request belongs to the surface state that the commit below applies, so it has
    // to come before it.
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &Listeners::frame, this);
    wl_surface_attach(surface_, buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, frame_.width(), frame_.height());
    wl_surface_commit(surface_);
    buffer->markAttached();
    connection_.flush();
}

// Buffers are made on first use at the size of frame_. As hide() drops them and open() hides
// first, none outlives a size change. Null means that both are busy or could not be created.
ShmBuffer* LayerSurfacePanel::freeBuffer() {
    for (auto& buffer : buffers_) {
        if (!buffer) buffer = ShmBuffer::create(connection_.sharedMemory(), frame_.size());
        if (buffer && !buffer->isBusy()) return buffer.get();
    }
    return nullptr;
}

void LayerSurfacePanel::sendMouseEvent(QEvent::Type type, Qt::MouseButton button) {
    // The scene window is never shown, so the global position is worked out from its nominal
    // position plus the point on the surface.
    QMouseEvent event(type, pointer_, scene_.position() + pointer_, button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(&scene_, &event);
}

void LayerSurfacePanel::pointerEntered(wl_surface* surface, QPointF position) {
    if (surface != surface_) return;
    pointerInside_ = true;
    pointer_ = position;
    QEnterEvent event(pointer_, pointer_, scene_.position() + pointer_);
    QCoreApplication::sendEvent(&scene_, &event);
    // An enter event is followed by a move, so that the item under the pointer can react before
    // the pointer moves again.
    sendMouseEvent(QEvent::MouseMove, Qt::NoButton);
}

void LayerSurfacePanel::pointerLeft(wl_surface* surface) {
    if (surface != surface_ || !pointerInside_) return;
    pointerInside_ = false;
    // A release outside the panel is ignored by pointerButton(), so a button still held has to be
    // forgotten here.
    buttons_ = Qt::NoButton;
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&scene_, &event);
}

void LayerSurfacePanel::pointerMoved(QPointF position) {
    if (!pointerInside_) return;
    pointer_ = position;
    sendMouseEvent(QEvent::MouseMove, Qt::NoButton);
}

void LayerSurfacePanel::pointerButton(Qt::MouseButton button, bool pressed) {
    if (!pointerInside_) return;
    // Updated before sending, as Qt expects: a left press reports the left button as held, and its
    // release no longer does.
    buttons_.setFlag(button, pressed);
    sendMouseEvent(pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, button);
}

void LayerSurfacePanel::pointerScrolled(QPoint angleDelta) {
    if (!pointerInside_) return;
    // Only the angle delta is filled in; the pixel delta stays empty, and no scroll phase is
    // reported.
    QWheelEvent event(pointer_, scene_.position() + pointer_, QPoint(), angleDelta, buttons_, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene_, &event);
}

void LayerSurfacePanel::keyboardLeft(wl_surface* surface) {
    // Focus leaving another surface says nothing about this panel.
    if (surface == surface_) emit dismissed();
}

} // namespace vantora
