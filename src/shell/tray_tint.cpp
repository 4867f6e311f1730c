/*
 * Takes the icon's colour from the desktop, trying one source after another. A source that can't
 * answer yields an empty optional, which sends statusNotifierTint() on to the next and at last to
 * a fixed colour.
 */
#include "tray_tint.h"

#include "shell/panel_placement.h"
#include "shell/tray_icon_image.h"
#include "shell/x11_desktop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace vantora {

std::optional<QColor> tintAgainstScreenArea(QRect area) {
    // Only an X11 display lets an application read the screen.
    if (!isX11Session() || area.isEmpty()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen) return std::nullopt;
    // grabWindow() counts from the screen's own corner, so an area at x 1930 on a screen that
    // starts at 1920 is read from x 10.
    const QPoint offset = area.topLeft() - screen->geometry().topLeft();
    const QImage shown = screen->grabWindow(0, offset.x(), offset.y(), area.width(), area.height()).toImage();
    if (shown.isNull()) return std::nullopt;
    return tintStandingOutFrom(shown);
}

QColor statusNotifierTint() {
    if (const std::optional<QColor> published = trayForegroundColor()) return *published;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        if (const std::optional<QRectF> strip = reservedStrip({screen->geometry(), screen->availableGeometry()}))
            if (const std::optional<QColor> tint = tintAgainstScreenArea(strip->toRect())) return *tint;
    return kTintOnDarkTray;
}

} // namespace vantora
