/*
 * Opens a separate Wayland connection, binds the globals a layer-shell surface needs and turns raw
 * seat events into SeatListener calls. openWithLayerShell hands out a connection only when
 * bindGlobals has found them all. From then on the socket notifier calls readEvents, whose
 * dispatch runs the C callbacks in Listeners; those that act find the connection through their
 * data pointer. Without a seat listener, input events are dropped. Requests wait in a buffer, so
 * readEvents flushes after its handlers, and code that makes requests outside them has to call
 * flush.
 */
#include "wayland_connection.h"

#include "platform/owned_descriptor.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <linux/input-event-codes.h>
#include <string_view>
#include <wayland-client.h>
#include <wayland-cursor.h>

namespace vantora {
namespace {

// The layer shell's first version with keyboard focus on demand.
constexpr uint32_t kLayerShellVersion = 4;
// Seat version 4: the pointer's and the keyboard's release requests, and no events we would
// have to understand beyond them.
constexpr uint32_t kSeatVersion = 4;
// Compositor version 4: damage in buffer coordinates.
constexpr uint32_t kCompositorVersion = 4;
// A wheel notch: 10 units of a Wayland axis, 120 of Qt's angle delta.
constexpr double kAngleDeltaPerAxisUnit = 12.0;
// Used when XCURSOR_SIZE is unset, not a number or not positive.
constexpr int kDefaultCursorSize = 24;

// Wayland's fixed-point numbers carry 8 fraction bits: a raw 384 becomes 1.5.
QPointF surfacePoint(wl_fixed_t x, wl_fixed_t y) {
    return {wl_fixed_to_double(x), wl_fixed_to_double(y)};
}

// Any other button gives NoButton, which makes the caller drop the event.
Qt::MouseButton qtButton(uint32_t button) {
    switch (button) {
    case BTN_LEFT: return Qt::LeftButton;
    case BTN_RIGHT: return Qt::RightButton;
    case BTN_MIDDLE: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

} // namespace

// The C callbacks of the Wayland objects we listen to; `data` is the connection.
struct WaylandConnection::Listeners {
    static WaylandConnection& of(void* data) { return *static_cast<WaylandConnection*>(data); }

    // Runs once for each global the compositor announces. Binding above the announced version is a
    // protocol error, so a global that is too old is skipped and its member stays null, which
    // makes bindGlobals fail.
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        WaylandConnection& self = of(data);
        const std::string_view offered(interface);
        if (offered == wl_compositor_interface.name && version >= kCompositorVersion)
            self.compositor_ = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, kCompositorVersion));
        else if (offered == wl_shm_interface.name)
            self.shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (offered == wl_seat_interface.name && !self.seat_ && version >= kSeatVersion) {
            // Only the first seat is taken. Its listener is attached at once, so the capabilities
            // event that answers the bind finds it.
            self.seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, kSeatVersion));
            wl_seat_add_listener(self.seat_, &seat, data);
        } else if (offered == zwlr_layer_shell_v1_interface.name && version >= kLayerShellVersion)
            self.layerShell_ = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, kLayerShellVersion));
    }
    static void globalRemoved(void*, wl_registry*, uint32_t) {}

    static void capabilities(void* data, wl_seat*, uint32_t capabilities) {
        of(data).seatCapabilitiesChanged(capabilities);
    }
    // libwayland aborts when an event arrives for a null handler, so events of no interest still
    // need an empty function.
    static void seatName(void*, wl_seat*, const char*) {}

    static void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y) {
        WaylandConnection& self = of(data);
        // The cursor has to be set anew on each enter, with that event's serial.
        self.showArrowCursor(serial);
        if (self.seatListener_) self.seatListener_->pointerEntered(surface, surfacePoint(x, y));
    }
    // libwayland passes a null surface if it was destroyed while the event was under way.
    static void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        if (SeatListener* listener = of(data).seatListener_) listener->pointerLeft(surface);
    }
    static void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        if (SeatListener* listener = of(data).seatListener_) listener->pointerMoved(surfacePoint(x, y));
    }
    static void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        SeatListener* listener = of(data).seatListener_;
        const Qt::MouseButton pressedButton = qtButton(button);
        if (listener && pressedButton != Qt::NoButton)
            listener->pointerButton(pressedButton, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    // A notch down arrives as 10 and leaves as QPoint(0, -120). The cast drops fractions, so a
    // movement below 1/12 of a unit gives 0 steps.
    static void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
        SeatListener* listener = of(data).seatListener_;
        if (!listener) return;
        // Wayland counts down and right as positive, Qt up and left.
        const int steps = static_cast<int>(-wl_fixed_to_double(value) * kAngleDeltaPerAxisUnit);
        listener->pointerScrolled(axis == WL_POINTER_AXIS_VERTICAL_SCROLL ? QPoint(0, steps) : QPoint(steps, 0));
    }

    static void keymap(void*, wl_keyboard*, uint32_t, int32_t descriptor, uint32_t) {
        // The panel reads no keys; the descriptor is ours to close.
        const OwnedDescriptor keymapFile(descriptor);
    }
    static void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
        if (SeatListener* listener = of(data).seatListener_) listener->keyboardLeft(surface);
    }
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    // libwayland stores a pointer to a listener table, not a copy, so these need static storage to
    // outlive the objects.
    static constexpr wl_registry_listener registry{.global = global, .global_remove = globalRemoved};
    static constexpr wl_seat_listener seat{.capabilities = capabilities, .name = seatName};
    // The null entries belong to events of pointer version 5 or later. The pointer inherits the
    // seat's version, 4, so they do not arrive; raising kSeatVersion means supplying handlers
    // first.
    static constexpr wl_pointer_listener pointer{.enter = pointerEnter,
                                                 .leave = pointerLeave,
                                                 .motion = pointerMotion,
                                                 .button = pointerButton,
                                                 .axis = pointerAxis,
                                                 .frame = nullptr,
                                                 .axis_source = nullptr,
                                                 .axis_stop = nullptr,
                                                 .axis_discrete = nullptr,
                                                 .axis_value120 = nullptr};
    static constexpr wl_keyboard_listener keyboard{.keymap = keymap,
                                                   .enter = keyboardEnter,
                                                   .leave = keyboardLeave,
                                                   .key = key,
                                                   .modifiers = modifiers,
                                                   .repeat_info = repeatInfo};
};

std::unique_ptr<WaylandConnection> WaylandConnection::openWithLayerShell() {
    // Without the variable, wl_display_connect would try the default socket name, wayland-0.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // On failure the unique_ptr destroys the half-bound connection, which is why the destructor
    // checks each object for null.
    if (!connection->bindGlobals()) return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {}

bool WaylandConnection::bindGlobals() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    // The first round trip announces the globals, the second the seat's capabilities.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return false;
    if (!compositor_ || !shm_ || !seat_ || !layerShell_) return false;
    // Made last, because the round trips above read the socket themselves.
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    return true;
}

// The notifier goes first, so it never watches a closed descriptor. The cursor surface goes before
// the theme that owns its buffer, and the display last, since the other objects belong to it.
// Disconnecting does not send what is still buffered, hence the flush before it.
WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    if (cursorSurface_) wl_surface_destroy(cursorSurface_);
    if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
    if (pointer_) wl_pointer_release(pointer_);
    if (keyboard_) wl_keyboard_release(keyboard_);
    if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
    // The seat's own release request exists only from version 5, so at version 4 just the client's
    // object is destroyed.
    if (seat_) wl_seat_destroy(seat_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandConnection::flush() {
    // A full socket buffer (EAGAIN) is sent with the next flush.
    wl_display_flush(display_);
}

void WaylandConnection::readEvents() {
    if (wl_display_dispatch(display_) < 0) {
        // A closed socket stays readable, so an enabled notifier would fire again and again.
        notifier_->setEnabled(false);
        std::fputs("vantora: the connection to the Wayland compositor was lost.\n", stderr);
        emit lost();
        return;
    }
    // Dispatch flushes before it runs the handlers; this sends what they requested, such as the
    // new cursor.
    flush();
}

// Each event carries the full current set, so it is compared with the objects held. With both
// held, a set of only the keyboard releases the pointer and leaves the keyboard alone.
void WaylandConnection::seatCapabilitiesChanged(uint32_t capabilities) {
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &Listeners::pointer, this);
    } else if (!hasPointer && pointer_) {
        wl_pointer_release(pointer_);
        // Null lets a pointer that comes back get a new object, and keeps the destructor from
        // releasing this one twice.
        pointer_ = nullptr;
    }
    if (hasKeyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &Listeners::keyboard, this);
    } else if (!hasKeyboard && keyboard_) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
}

// Needs pointer_ and the serial of the enter event being handled. The theme and the cursor surface
// are made on the first enter and kept for later ones.
void WaylandConnection::showArrowCursor(uint32_t serial) {
    // Over a surface of ours the pointer shows what we set, so set the user's arrow.
    if (!cursorTheme_) {
        const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        // A null name asks for the default theme.
        cursorTheme_ = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(),
                                            size > 0 ? size : kDefaultCursorSize, shm_);
        // The theme stays null, so the next enter tries to load it again.
        if (!cursorTheme_) return;
        cursorSurface_ = wl_compositor_create_surface(compositor_);
    }
    // Themes may carry the arrow under its X11 name or its CSS name, so both are tried.
    wl_cursor* arrow = wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr");
    if (!arrow) arrow = wl_cursor_theme_get_cursor(cursorTheme_, "default");
    if (!arrow || arrow->image_count == 0) return;
    // Only the first image is shown, so an animated cursor stands still. Its buffer belongs to the
    // theme and must not be destroyed here.
    wl_cursor_image* image = arrow->images[0];
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<int32_t>(image->width),
                             static_cast<int32_t>(image->height));
    wl_surface_commit(cursorSurface_);
    // The hotspot is the pixel of the image that sits at the pointer's position.
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
}

} // namespace vantora
