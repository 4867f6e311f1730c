#include "tray_arrival.h"

#include "shell/status_notifier_item.h"

namespace vantora {
namespace {

// The X11 tray announces itself only to the root window; a light poll saves watching that
// through a display connection of its own.
constexpr std::chrono::seconds kXEmbedProbeInterval{1};

} // namespace

TrayArrival::TrayArrival(const QDBusConnection& bus, std::function<bool()> hasXEmbedTray)
    : watcher_(kStatusNotifierWatcherService, bus, QDBusServiceWatcher::WatchForRegistration) {
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, &TrayArrival::appeared);
    connect(&xembedProbe_, &QTimer::timeout, this, [this, hasXEmbedTray = std::move(hasXEmbedTray)] {
        if (hasXEmbedTray()) emit appeared();
    });
    xembedProbe_.start(kXEmbedProbeInterval);
}

} // namespace vantora
