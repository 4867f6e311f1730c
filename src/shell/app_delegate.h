#pragma once

#include "shell/mouse_down_monitor.h"
#include "shell/panel_placement.h"
#include "shell/panel_window.h"
#include "shell/updater_controller.h"

#include <QObject>
#include <QPointF>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantora {

class CacheManager;

// What the tray application takes from outside.
struct ShellEnvironment {
    // Fills the panel window with its view, once; `onQuit` ends the application.
    std::function<void(PanelWindow& panel, std::function<void()> onQuit)> loadPanelContent;
    // The configured update feed address, read at each check.
    std::function<std::optional<std::string>()> updateFeedAddress;
    std::function<bool()> isTrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
};

// The application delegate: creates the panel, the tray icon and the outside-click monitor at
// launch, dispatches clicks on the tray icon, and shows and hides the panel. One exists for the
// whole run.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(std::shared_ptr<CacheManager> cacheManager, ShellEnvironment environment);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Shows the panel next to `anchor`, the tray icon just clicked, or hides the shown one.
    void togglePanel(const PanelAnchor& anchor);
    void openPanel(const PanelAnchor& anchor);
    void hidePanel();
    // A mouse-down somewhere on the screen, at `point`: hides the shown panel when it landed
    // outside it, in another application.
    void handleMouseDown(QPointF point);
    void checkForUpdates();
    void quitClicked();

    PanelWindow* panel() const { return panel_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }

private:
    void setupPanel();
    void setupStatusItem();
    void tintAgainstTrayWhenPlaced();
    void setupEventMonitor();
    void statusItemClicked(QSystemTrayIcon::ActivationReason reason);
    // Where the tray says its icon is; else the pointer, which is on the icon just clicked.
    PanelAnchor trayIconAnchor() const;
    void showContextMenu();
    void showWithoutTray();

    std::unique_ptr<QSystemTrayIcon> statusItem_;
    // Looks for the embedded icon's place a few times after launch.
    QTimer trayPlacementProbe_;
    int trayPlacementProbes_ = 0;
    std::unique_ptr<PanelWindow> panel_;
    std::unique_ptr<MouseDownMonitor> eventMonitor_;
    std::shared_ptr<CacheManager> cacheManager_;
    UpdaterController updaterController_;
    ShellEnvironment environment_;
    bool hasTray_ = false;
};

} // namespace vantora
