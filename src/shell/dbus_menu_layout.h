#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace vantora {

// The records of the com.canonical.dbusmenu interface, with their D-Bus signatures.

// A menu item and, as deep as asked, the items below it: (ia{sv}av), each child a variant
// holding another layout.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// One item's properties: (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// One event of a group sent by the host: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// Makes the records above known to Qt D-Bus; call before exporting or reading them.
void registerDBusMenuTypes();

} // namespace vantora

Q_DECLARE_METATYPE(vantora::DBusMenuLayout)
Q_DECLARE_METATYPE(vantora::DBusMenuItemProperties)
Q_DECLARE_METATYPE(vantora::DBusMenuEvent)
