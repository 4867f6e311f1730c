#pragma once

#include "shell/hiding_click.h"
#include "shell/mouse_down_monitor.h"
#include "shell/panel_placement.h"
#include "shell/panel_window.h"
#include "shell/tray_arrival.h"
#include "shell/tray_icon.h"
#include "shell/tray_menu.h"
#include "shell/updater_controller.h"
#include "shell/x11_desktop.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantora {

class CacheManager;
class StatusNotifierItem;

// What the tray application takes from outside.
struct ShellEnvironment {
    // Fills the panel window with its view, once per window; `onQuit` ends the application.
    // `onClose` closes the panel (the keyboard's Escape).
    std::function<void(PanelWindow& panel, std::function<void()> onQuit, std::function<void()> onClose)>
        loadPanelContent;
    // The configured update feed address, read at each check.
    std::function<std::optional<std::string>()> updateFeedAddress;
    // Where StatusNotifierItem trays are found.
    std::function<QDBusConnection()> sessionBus = &QDBusConnection::sessionBus;
    std::function<bool()> hasXEmbedTray = &vantora::hasXEmbedTray;
    // The desktop's names, most specific first, as XDG_CURRENT_DESKTOP gives them.
    std::function<QString()> currentDesktop = [] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); };
};

// The application delegate: creates the panel, the tray icon and the outside-click monitor at
// launch, dispatches clicks on the tray icon, and shows and hides the panel. Without a tray it
// shows the panel as a window and moves into a tray once one appears. One exists for the whole
// run.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(std::shared_ptr<CacheManager> cacheManager, ShellEnvironment environment);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Shows the panel next to `anchor`, the tray icon just activated, or hides the shown one.
    void togglePanel(const PanelAnchor& anchor, PanelWindow::Keyboard keyboard);
    void openPanel(const PanelAnchor& anchor, PanelWindow::Keyboard keyboard);
    void hidePanel();
    // A mouse-down somewhere on the screen, at `point`: hides the shown panel when it landed
    // outside it, in another application.
    void handleMouseDown(QPointF point);
    void checkForUpdates();
    void quitClicked();

    PanelWindow* panel() const { return panel_.get(); }
    TrayIcon* statusItem() const { return statusItem_.get(); }

private:
    enum class Tray { none, statusNotifier, xembed };

    Tray availableTray() const;
    void setupPanel();
    void setupStatusItem();
    // Tints the icon again once a bar that has just started, moved or changed has settled.
    void retintWhenTheBarSettles(StatusNotifierItem& item);
    void setupEventMonitor();
    void statusItemClicked(std::optional<PanelAnchor> clicked);
    // The anchor for a click on the tray icon, from what the tray told of it.
    PanelAnchor anchorForClick(const PanelAnchor& clicked) const;
    // Whether the panel takes the keyboard as an activation of the tray icon at `when` opens it.
    PanelWindow::Keyboard keyboardForActivation(HidingClick::Clock::time_point when) const;
    // Opens the panel for a click on the icon whose position nobody tells, at the end of the bar
    // where trays usually sit.
    void openPanelWhereTraysSit(PanelWindow::Keyboard keyboard);
    TrayMenu contextMenu();
    void showWithoutTray();
    void moveIntoTray();

    std::unique_ptr<TrayIcon> statusItem_;
    std::unique_ptr<PanelWindow> panel_;
    std::unique_ptr<MouseDownMonitor> eventMonitor_;
    std::unique_ptr<TrayArrival> trayArrival_;
    HidingClick hidingClick_;
    std::optional<HidingClick::Clock::time_point> lastMouseDown_;
    QTimer retint_;
    QColor notifierTint_;
    std::shared_ptr<CacheManager> cacheManager_;
    UpdaterController updaterController_;
    ShellEnvironment environment_;
    Tray tray_ = Tray::none;
};

} // namespace vantora
