#include "tray_tint.h"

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
    const QPoint offset = area.topLeft() - screen->geometry().topLeft();
    const QImage shown = screen->grabWindow(0, offset.x(), offset.y(), area.width(), area.height()).toImage();
    if (shown.isNull()) return std::nullopt;
    return tintStandingOutFrom(shown);
}

std::optional<QRect> reservedStrip(const QScreen& screen) {
    const QRect all = screen.geometry();
    const QRect available = screen.availableGeometry();
    if (available.top() > all.top()) return QRect(all.left(), all.top(), all.width(), available.top() - all.top());
    if (available.bottom() < all.bottom())
        return QRect(all.left(), available.bottom() + 1, all.width(), all.bottom() - available.bottom());
    if (available.left() > all.left()) return QRect(all.left(), all.top(), available.left() - all.left(), all.height());
    if (available.right() < all.right())
        return QRect(available.right() + 1, all.top(), all.right() - available.right(), all.height());
    return std::nullopt;
}

QColor statusNotifierTint() {
    if (const std::optional<QColor> published = trayForegroundColor()) return *published;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        if (const std::optional<QRect> strip = reservedStrip(*screen))
            if (const std::optional<QColor> tint = tintAgainstScreenArea(*strip)) return *tint;
    return kTintOnDarkTray;
}

} // namespace vantora
