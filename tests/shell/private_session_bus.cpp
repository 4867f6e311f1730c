/*
 * Runs a dbus-daemon for a test and opens two named connections to it, one for the application and
 * one for the tray host. The constructor reports trouble through failure_ instead of throwing, so
 * a test checks failure() first. The fake watcher then lives on the host's connection and records
 * what items register.
 */
#include "private_session_bus.h"

#include "support/qt_test_environment.h"

#include <QDBusPendingCall>

namespace vantora::testing {
namespace {

// Qt keeps connections by name for the whole process, so each bus needs names of its own.
int nextConnectionNumber() {
    static int connections = 0;
    return ++connections;
}

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    // Without forking, the daemon stays this process's child, so the destructor can kill it.
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead()) {
        failure_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    const int number = nextConnectionNumber();
    applicationName_ = QStringLiteral("application-%1").arg(number);
    hostName_ = QStringLiteral("host-%1").arg(number);
    if (!QDBusConnection::connectToBus(address, applicationName_).isConnected() ||
        !QDBusConnection::connectToBus(address, hostName_).isConnected())
        failure_ = QStringLiteral("cannot connect to the bus at ") + address;
}

PrivateSessionBus::~PrivateSessionBus() {
    // The names are still empty if the daemon never started.
    if (!applicationName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(applicationName_);
        QDBusConnection::disconnectFromBus(hostName_);
    }
    daemon_.kill();
    daemon_.waitForFinished();
}

QDBusMessage PrivateSessionBus::callFromHost(const QDBusMessage& call) const {
    QDBusPendingCall pending = host().asyncCall(call);
    if (!processEventsUntil([&pending] { return pending.isFinished(); }))
        return QDBusMessage::createError(QStringLiteral("test.Timeout"), QStringLiteral("no answer"));
    return pending.reply();
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QDBusConnection bus) : bus_(std::move(bus)) {
    // The object is exported before the name is claimed, so whoever sees the name appear finds it
    // there.
    bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    bus_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& serviceOrPath) {
    // A bare path means nothing without its sender, so the caller's bus name is put in front.
    items_.append(serviceOrPath.startsWith('/') ? message().service() + serviceOrPath : serviceOrPath);
}

} // namespace vantora::testing
