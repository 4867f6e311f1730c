/*
 * Reads three environment variables and sets QT_QPA_PLATFORM only when it is empty and both a
 * Wayland and an X11 display are named.
 */
#include "display_platform.h"

#include <QByteArray>
#include <cstdlib>

namespace vantora {
namespace {

// Unset reads as empty, so both count alike; the view points into the environment's own storage.
std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string_view preferredQtPlatform(std::string_view qtPlatform, std::string_view waylandDisplay,
                                     std::string_view x11Display) {
    if (!qtPlatform.empty() || waylandDisplay.empty() || x11Display.empty()) return {};
    return "xcb";
}

void choosePreferredQtPlatform() {
    const std::string_view platform =
        preferredQtPlatform(variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY"));
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", QByteArray(platform.data(), qsizetype(platform.size())));
}

} // namespace vantora
