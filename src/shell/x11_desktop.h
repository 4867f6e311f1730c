#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <optional>

class QScreen;
class QWindow;

namespace vantora {

// Whether the application talks to an X11 display.
bool isX11Session();

// Whether that display is XWayland, a Wayland compositor's X server: it tells the application of
// presses in X11 windows only, so a click in a native Wayland window reaches the panel only as a
// loss of focus.
bool isXWaylandDisplay();

// Asks the window manager to keep the floating panel `window` on every workspace (sticky, on
// desktop 0xFFFFFFFF) and out of taskbars and pagers. Call while the window is hidden: window
// managers drop these hints when a window is withdrawn. Does nothing outside X11.
void applyFloatingPanelHints(QWindow& window);

// Whether an X11 tray that embeds icons (the XEmbed protocol) runs on the application's screen.
bool hasXEmbedTray();

// Gives the keyboard focus to the shown `window`, one the window manager does not manage, at
// once (a request stamped with an older time could lose to a focus change since). False
// outside X11.
bool takeInputFocus(QWindow& window);

// The foreground colour the X11 tray host asks its icons to use, when it says
// (_NET_SYSTEM_TRAY_COLORS).
std::optional<QColor> trayForegroundColor();

// The top-level window at `point` on `screen` (Qt coordinates), such as the tray host's bar
// around a tray icon: its frame in Qt coordinates. None outside X11.
std::optional<QRectF> topLevelWindowAt(QPointF point, const QScreen& screen);

// Whether a compositing manager runs on the X11 screen, so that translucent windows blend.
bool hasCompositingManager();

} // namespace vantora
