#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace vantora::testing {

// A D-Bus session bus of the test's own (a dbus-daemon child), with two connections to it: the
// application's, and the tray host's side that the test plays.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus is up; else why not.
    QString failure() const { return failure_; }
    QDBusConnection application() const { return QDBusConnection(applicationName_); }
    QDBusConnection host() const { return QDBusConnection(hostName_); }

    // Sends `call` from the host's side and runs the event loop until its answer arrives, so
    // that the application, in this same thread, can answer it.
    QDBusMessage callFromHost(const QDBusMessage& call) const;

private:
    QProcess daemon_;
    QString applicationName_;
    QString hostName_;
    QString failure_;
};

// A tray host's org.kde.StatusNotifierWatcher, on the host's connection while it lives:
// records the items registered with it, as the caller's bus name and the item's object path
// (":1.5/StatusNotifierItem") for an item registered by its path.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    explicit FakeStatusNotifierWatcher(QDBusConnection bus);
    ~FakeStatusNotifierWatcher() override;

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath);

private:
    QDBusConnection bus_;
    QStringList items_;
};

} // namespace vantora::testing
