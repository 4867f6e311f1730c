#pragma once

#include <string_view>

namespace vantora {

// The Qt platform plugin the tray application should run on, from the session's variables: in a
// Wayland session that offers XWayland, "xcb". There the panel can be placed where it belongs on
// compositors that honour an X11 window's position (mutter), layer-shell compositors get the
// panel drawn into a layer surface of its own either way, and Qt's Wayland plugin would load the
// whole OpenGL stack through EGL although the panel is drawn in software. Empty (Qt's own choice)
// when the user named a platform, or where XWayland is not offered.
std::string_view preferredQtPlatform(std::string_view qtPlatform, std::string_view waylandDisplay,
                                     std::string_view x11Display);

// Applies that choice to this process before the application object exists.
void choosePreferredQtPlatform();

} // namespace vantora
