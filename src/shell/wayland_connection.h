#pragma once

#include <QObject>
#include <QPointF>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_display;
struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;

namespace vantora {

// What the seat tells of the pointer and the keyboard, in the terms a surface of ours needs.
class SeatListener {
public:
    virtual void pointerEntered(wl_surface* surface, QPointF position) = 0;
    virtual void pointerLeft(wl_surface* surface) = 0;
    virtual void pointerMoved(QPointF position) = 0;
    virtual void pointerButton(Qt::MouseButton button, bool pressed) = 0;
    // Steps of a wheel in Qt's units (120 a notch), positive away from the user and to the right.
    virtual void pointerScrolled(QPoint angleDelta) = 0;
    virtual void keyboardLeft(wl_surface* surface) = 0;

protected:
    ~SeatListener() = default;
};

// A connection of our own to the Wayland compositor, for what Qt cannot do here: a layer-shell
// surface. It binds the compositor, shared memory, the first seat and the layer shell, and reads
// its events on the main thread.
class WaylandConnection : public QObject {
    Q_OBJECT

public:
    // None without a Wayland compositor, or where it does not offer the layer shell in a version
    // that gives a surface keyboard focus on demand (4), the one signal of a click elsewhere.
    static std::unique_ptr<WaylandConnection> openWithLayerShell();
    ~WaylandConnection() override;

    wl_compositor* compositor() const { return compositor_; }
    wl_shm* sharedMemory() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    // The one listener of the seat's events; null for none.
    void setSeatListener(SeatListener* listener) { seatListener_ = listener; }
    // Sends the requests made since the last call.
    void flush();

signals:
    // The compositor closed the connection; nothing drawn through it is shown any more.
    void lost();

private:
    explicit WaylandConnection(wl_display* display);
    bool bindGlobals();
    void readEvents();
    void seatCapabilitiesChanged(uint32_t capabilities);
    void showArrowCursor(uint32_t serial);

    struct Listeners;

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    SeatListener* seatListener_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vantora
