#pragma once

#include "shell/dbus_menu_layout.h"
#include "shell/tray_menu.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace vantora {

// The tray icon's context menu as a com.canonical.dbusmenu object, which StatusNotifierItem hosts
// read and draw in their own style (and their screen readers read by its labels). The menu is
// flat and never changes: the root (id 0) holds one item per entry, with the ids 1, 2, ... in
// order. The public slots are the interface's methods.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuExporter(TrayMenu menu, QObject* parent = nullptr);

    // Puts the menu on `bus` at `path`; false when that path is taken.
    bool exportAt(QDBusConnection bus, const QString& path);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // Qualified types: Qt D-Bus finds them by these names.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, vantora::DBusMenuLayout& layout);
    QList<vantora::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<vantora::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    // The host opened the menu: the user turned to the tray icon.
    void opened();

private:
    bool exists(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    // Runs the entry's command once the host's call has been answered; false for an unknown id.
    bool trigger(int id, const QString& eventId);
    void refuseUnknownId(int id);

    TrayMenu menu_;
};

} // namespace vantora
