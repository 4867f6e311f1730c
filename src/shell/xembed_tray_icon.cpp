/*
 * Shows the tray icon, picks a colour for it and turns clicks into the activated signal or the
 * context menu. The colour is the one the tray publishes, or else the palette's text colour until
 * a timer finds the icon placed and tints it against the screen around it. The icon's geometry
 * also anchors the panel and the menu.
 */
#include "xembed_tray_icon.h"

#include "shell/tray_icon_image.h"
#include "shell/tray_tint.h"
#include "shell/x11_desktop.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>

namespace vantora {

XEmbedTrayIcon::XEmbedTrayIcon(TrayMenu menu) : menu_(std::move(menu)) {
    const std::optional<QColor> published = trayForegroundColor();
    icon_.setIcon(trayIconImage(published.value_or(QApplication::palette().color(QPalette::WindowText))));
    icon_.setToolTip(QStringLiteral("Vantora"));
    connect(&icon_, &QSystemTrayIcon::activated, this, &XEmbedTrayIcon::clicked);
    icon_.show();
    // Many tray hosts publish no colours, and the desktop's text colour may be the tray's own.
    if (!published) tintAgainstTrayWhenPlaced();
}

void XEmbedTrayIcon::tintAgainstTrayWhenPlaced() {
    // 25 probes at 200 ms give the tray about 5 seconds to place the icon; after that it keeps its
    // first colour.
    constexpr int kProbes = 25;
    placementProbe_.setInterval(200);
    connect(&placementProbe_, &QTimer::timeout, this, [this] {
        const QRect area = icon_.geometry();
        if (!area.isValid()) {
            if (++placementProbes_ >= kProbes) placementProbe_.stop();
            return;
        }
        // Stopped before tinting, so the tint is tried once, even if it yields no colour.
        placementProbe_.stop();
        if (const std::optional<QColor> tint = tintAgainstScreenArea(area)) icon_.setIcon(trayIconImage(*tint));
    });
    placementProbe_.start();
}

std::optional<QRectF> XEmbedTrayIcon::iconFrame() const {
    const QRect area = icon_.geometry();
    if (area.isValid()) return QRectF(area);
    return std::nullopt;
}

void XEmbedTrayIcon::clicked(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Context: {
        const std::optional<QRectF> frame = iconFrame();
        // Returns once the menu has closed; the next click on the icon comes here again.
        popUpTrayMenu(menu_, frame ? frame->bottomLeft().toPoint() : QCursor::pos());
        break;
    }
    // Two quick clicks emit activated twice, first as Trigger, then as DoubleClick.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: // the second of two quick clicks
    case QSystemTrayIcon::Unknown: {
        const std::optional<QRectF> frame = iconFrame();
        emit activated(frame ? std::optional(PanelAnchor::iconFrame(*frame)) : std::nullopt);
        break;
    }
    case QSystemTrayIcon::MiddleClick: break;
    }
}

} // namespace vantora
