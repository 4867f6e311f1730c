#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

namespace vantora {

// The picture records of the org.kde.StatusNotifierItem interface, with their D-Bus signatures.

// One size of an icon: (iiay), its pixels ARGB32 in network byte order, row by row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// A tooltip: (sa(iiay)ss), an icon name, icon pixmaps, a title and a text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps iconPixmaps;
    QString title;
    QString text;
};

// `icon` at each size it holds, as the protocol carries pixmaps.
StatusNotifierPixmaps statusNotifierPixmaps(const QIcon& icon);

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

// Makes the records above known to Qt D-Bus; call before exporting or reading them.
void registerStatusNotifierTypes();

} // namespace vantora

Q_DECLARE_METATYPE(vantora::StatusNotifierPixmap)
Q_DECLARE_METATYPE(vantora::StatusNotifierToolTip)
