#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vantora {

// Watches for a tray on a session that has none, as when the application starts before the
// desktop's panel: a StatusNotifierItem watcher on the session bus (the bus tells), or an X11
// tray that embeds icons (looked for once a second). Emits `appeared` at each sign of one.
class TrayArrival : public QObject {
    Q_OBJECT

public:
    TrayArrival(const QDBusConnection& bus, std::function<bool()> hasXEmbedTray);

signals:
    void appeared();

private:
    QDBusServiceWatcher watcher_;
    QTimer xembedProbe_;
};

} // namespace vantora
