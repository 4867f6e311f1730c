#pragma once

#include "shell/dbus_menu_exporter.h"
#include "shell/status_notifier_icon.h"
#include "shell/tray_icon.h"
#include "shell/tray_menu.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QString>

namespace vantora {

// The well-known name of the service that StatusNotifierItem hosts run, and where it lives.
inline const QString kStatusNotifierWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kStatusNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Whether a StatusNotifierItem host's watcher is on `bus`.
bool hasStatusNotifierWatcher(const QDBusConnection& bus);

// Whether the tray of the desktop named `currentDesktop` (XDG_CURRENT_DESKTOP, a colon-separated
// list) opens an item's menu on a left click and activates it only on a double click, whatever
// the item asks (GNOME's AppIndicator extension, Unity): there the panel needs a menu entry.
bool trayOpensMenuOnLeftClick(QStringView currentDesktop);

// The tray icon as a StatusNotifierItem of its own on the session bus (rather than Qt's, which
// drops the click's coordinates and exports no menu): the item object, its context menu as a
// dbusmenu object, and its registration with the watcher, repeated whenever a watcher (re)starts.
class StatusNotifierItem : public TrayIcon {
    Q_OBJECT

public:
    StatusNotifierItem(QDBusConnection bus, QIcon icon, TrayMenu menu);
    ~StatusNotifierItem() override;

    QIcon icon() const override { return icon_; }
    QString toolTip() const override;
    void setIcon(QIcon icon);

    // The well-known bus name the item owns, as the protocol asks of items.
    QString serviceName() const { return serviceName_; }

    // What the item's D-Bus object does for the host.
    void activate(QPoint hostPoint);
    void popUpMenu(QPoint hostPoint);
    StatusNotifierPixmaps iconPixmaps() const { return pixmaps_; }

signals:
    // Tell the hosts to read the icon again.
    void iconChanged();
    // The host opened the icon's menu.
    void menuOpened();

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString serviceName_;
    QIcon icon_;
    StatusNotifierPixmaps pixmaps_;
    TrayMenu menu_;
    DBusMenuExporter menuExporter_;
    QDBusServiceWatcher watcherRestarts_;
};

} // namespace vantora
