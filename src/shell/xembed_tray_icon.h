#pragma once

#include "shell/tray_icon.h"
#include "shell/tray_menu.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace vantora {

// The tray icon through Qt's tray class, for X11 trays that embed icons (the XEmbed protocol):
// the tray tells where the icon is, and the context menu is this application's own pop-up.
class XEmbedTrayIcon : public TrayIcon {
    Q_OBJECT

public:
    explicit XEmbedTrayIcon(TrayMenu menu);

    QIcon icon() const override { return icon_.icon(); }
    QString toolTip() const override { return icon_.toolTip(); }

private:
    void tintAgainstTrayWhenPlaced();
    void clicked(QSystemTrayIcon::ActivationReason reason);
    std::optional<QRectF> iconFrame() const;

    QSystemTrayIcon icon_;
    TrayMenu menu_;
    // Looks for the embedded icon's place a few times after launch.
    QTimer placementProbe_;
    int placementProbes_ = 0;
};

} // namespace vantora
