#include "x11_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <array>
#include <string>

namespace vantora {
namespace {

// The application's own display connection (the one Qt uses), or none outside X11.
Display* applicationDisplay() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The window that owns a per-screen manager selection such as "_NET_SYSTEM_TRAY_S0".
Window selectionOwner(Display* display, const char* prefix) {
    const std::string name = prefix + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, atom(display, name.c_str()));
}

// Qt keeps a screen's top-left corner in device pixels and scales distances from it.
QPointF toDevicePixels(QPointF point, const QScreen& screen) {
    const QPointF corner = screen.geometry().topLeft();
    return corner + (point - corner) * screen.devicePixelRatio();
}

QPointF fromDevicePixels(QPointF point, const QScreen& screen) {
    const QPointF corner = screen.geometry().topLeft();
    return corner + (point - corner) / screen.devicePixelRatio();
}

} // namespace

bool isX11Session() {
    return applicationDisplay() != nullptr;
}

bool isXWaylandDisplay() {
    // Not every XWayland names itself (Debian 12's announces no XWAYLAND extension); the session
    // of a Wayland compositor names its Wayland display to its X11 clients too.
    return applicationDisplay() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void applyFloatingPanelHints(QWindow& window) {
    Display* display = applicationDisplay();
    if (!display) return;
    const auto id = static_cast<Window>(window.winId());
    const long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, id, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    // Qt adds its own states (above others) to this list when it maps the window.
    const std::array<Atom, 3> states{atom(display, "_NET_WM_STATE_STICKY"), atom(display, "_NET_WM_STATE_SKIP_TASKBAR"),
                                     atom(display, "_NET_WM_STATE_SKIP_PAGER")};
    XChangeProperty(display, id, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    XFlush(display);
}

bool hasXEmbedTray() {
    Display* display = applicationDisplay();
    return display && selectionOwner(display, "_NET_SYSTEM_TRAY_S") != None;
}

bool takeInputFocus(QWindow& window) {
    Display* display = applicationDisplay();
    if (!display) return false;
    XSetInputFocus(display, static_cast<Window>(window.winId()), RevertToParent, CurrentTime);
    XFlush(display);
    return true;
}

std::optional<QColor> trayForegroundColor() {
    Display* display = applicationDisplay();
    if (!display) return std::nullopt;
    const Window tray = selectionOwner(display, "_NET_SYSTEM_TRAY_S");
    if (tray == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Twelve cardinals: foreground, error, warning and success colours, 16 bits per channel.
    const int status = XGetWindowProperty(display, tray, atom(display, "_NET_SYSTEM_TRAY_COLORS"), 0, 12, False,
                                          XA_CARDINAL, &type, &format, &count, &remaining, &data);
    std::optional<QColor> colour;
    if (status == Success && type == XA_CARDINAL && format == 32 && count >= 3) {
        // Format-32 properties arrive as an array of longs.
        const auto* channels = reinterpret_cast<const unsigned long*>(data);
        colour = QColor::fromRgba64(static_cast<quint16>(channels[0]), static_cast<quint16>(channels[1]),
                                    static_cast<quint16>(channels[2]));
    }
    if (data) XFree(data);
    return colour;
}

std::optional<QRectF> topLevelWindowAt(QPointF point, const QScreen& screen) {
    Display* display = applicationDisplay();
    if (!display) return std::nullopt;
    const QPoint device = toDevicePixels(point, screen).toPoint();
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<QRectF> found;
    // Topmost first. A window that only takes input is nothing to see, such as the one under
    // all others that mutter spreads over the whole screen.
    for (unsigned int index = count; index-- > 0 && !found;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[index], &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
            continue;
        const QRect frame(attributes.x, attributes.y, attributes.width, attributes.height);
        if (!frame.contains(device)) continue;
        found = QRectF(fromDevicePixels(frame.topLeft(), screen),
                       fromDevicePixels(QPointF(frame.x() + frame.width(), frame.y() + frame.height()), screen));
    }
    if (children) XFree(children);
    return found;
}

bool hasCompositingManager() {
    Display* display = applicationDisplay();
    return display && selectionOwner(display, "_NET_WM_CM_S") != None;
}

} // namespace vantora
