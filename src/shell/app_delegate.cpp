#include "app_delegate.h"

#include "model/cache_manager.h"
#include "platform/log.h"
#include "shell/outside_click.h"
#include "shell/panel_placement.h"
#include "shell/tray_icon_image.h"
#include "shell/x11_desktop.h"
#include "vantora_version.h"
#include "views/qt/theme.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <cstdio>
#include <vector>

namespace vantora {

AppDelegate::AppDelegate(std::shared_ptr<CacheManager> cacheManager, ShellEnvironment environment)
    : cacheManager_(std::move(cacheManager)),
      updaterController_(QString::fromLatin1(kVersion), environment.updateFeedAddress),
      environment_(std::move(environment)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // An accessory: the panel is no main window, and closing a window never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    hasTray_ = environment_.isTrayAvailable();
    setupPanel();
    setupStatusItem();
    setupEventMonitor();
    logLine("[Vantora] App launched");
}

void AppDelegate::applicationWillTerminate() {
    eventMonitor_.reset();
    logLine("[Vantora] App terminating");
}

void AppDelegate::setupPanel() {
    panel_ = hasTray_ ? floatingPanelForThisDesktop(Theme::panelSize())
                      : std::make_unique<PanelWindow>(PanelWindow::Style::ordinaryWindow, Theme::panelSize());
    environment_.loadPanelContent(*panel_, [this] { quitClicked(); });
    connect(panel_.get(), &PanelWindow::closedByWindowSystem, this, &AppDelegate::quitClicked);
    connect(panel_.get(), &PanelWindow::dismissed, this, &AppDelegate::hidePanel);
}

void AppDelegate::setupStatusItem() {
    if (!hasTray_) {
        showWithoutTray();
        return;
    }
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    const std::optional<QColor> published = trayForegroundColor();
    statusItem_->setIcon(trayIconImage(published.value_or(QApplication::palette().color(QPalette::WindowText))).icon);
    statusItem_->setToolTip(QStringLiteral("Vantora"));
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, &AppDelegate::statusItemClicked);
    statusItem_->show();
    // Many tray hosts publish no colours, and the desktop's text colour may be the tray's own.
    if (!published) tintAgainstTrayWhenPlaced();
}

void AppDelegate::tintAgainstTrayWhenPlaced() {
    constexpr int kProbes = 25;
    trayPlacementProbe_.setInterval(200);
    connect(&trayPlacementProbe_, &QTimer::timeout, this, [this] {
        const QRect icon = statusItem_->geometry();
        // A tray that never says where the icon is (the D-Bus one) keeps the first tint.
        if (!icon.isValid()) {
            if (++trayPlacementProbes_ >= kProbes) trayPlacementProbe_.stop();
            return;
        }
        trayPlacementProbe_.stop();
        QScreen* screen = QGuiApplication::screenAt(icon.center());
        if (!screen) return;
        const QPoint offset = icon.topLeft() - screen->geometry().topLeft();
        const QImage area = screen->grabWindow(0, offset.x(), offset.y(), icon.width(), icon.height()).toImage();
        if (!area.isNull()) statusItem_->setIcon(trayIconImage(tintStandingOutFrom(area)).icon);
    });
    trayPlacementProbe_.start();
}

void AppDelegate::showWithoutTray() {
    std::fputs("vantora: no system tray is available; showing the panel as a window instead.\n", stderr);
    panel_->show();
    cacheManager_->startRefreshing();
}

void AppDelegate::setupEventMonitor() {
    if (!hasTray_) return; // an ordinary window stays open until it is closed
    eventMonitor_ = MouseDownMonitor::install([this] { handleMouseDown(QCursor::pos()); });
    if (!eventMonitor_)
        std::fputs("vantora: clicks outside the panel cannot be watched on this display; click the tray "
                   "icon to hide the panel.\n",
                   stderr);
}

void AppDelegate::statusItemClicked(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Context: showContextMenu(); break;
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: // the second of two quick clicks
    case QSystemTrayIcon::Unknown: togglePanel(trayIconAnchor()); break;
    case QSystemTrayIcon::MiddleClick: break;
    }
}

void AppDelegate::showContextMenu() {
    QMenu menu;
    QAction* check = menu.addAction(QStringLiteral("Check for Updates..."));
    menu.addSeparator();
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(check, &QAction::triggered, this, &AppDelegate::checkForUpdates);
    connect(quit, &QAction::triggered, this, &AppDelegate::quitClicked);
    const QRect icon = statusItem_->geometry();
    // Returns once the menu has closed; the next click on the icon comes here again.
    menu.exec(icon.isValid() ? QPoint(icon.left(), icon.bottom() + 1) : QCursor::pos());
}

PanelAnchor AppDelegate::trayIconAnchor() const {
    const QRect icon = statusItem_->geometry();
    return icon.isValid() ? PanelAnchor::iconFrame(icon) : PanelAnchor::clickedAt(QCursor::pos());
}

void AppDelegate::togglePanel(const PanelAnchor& anchor) {
    if (panel_->isShown())
        hidePanel();
    else
        openPanel(anchor);
}

void AppDelegate::openPanel(const PanelAnchor& anchor) {
    if (!statusItem_) return;
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    if (screens.empty()) return;
    const QScreen* screen = QGuiApplication::screenAt(anchor.icon.center().toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const std::optional<QRectF> trayBar = topLevelWindowAt(anchor.icon.center(), *screen);
    panel_->showAt(panelFrame(anchor, trayBar, screens, Theme::panelSize()).topLeft());
    cacheManager_->startRefreshing();
}

void AppDelegate::hidePanel() {
    cacheManager_->stopRefreshing();
    panel_->hide();
}

void AppDelegate::handleMouseDown(QPointF point) {
    // A click on one of our own windows (the tray icon, the panel, the menu, a dialog) went to
    // this application, not to another one.
    if (QGuiApplication::topLevelAt(point.toPoint())) return;
    if (isOutsideClick(panel_->isShown(), panel_->frame(), point)) hidePanel();
}

void AppDelegate::checkForUpdates() {
    updaterController_.checkForUpdates();
}

void AppDelegate::quitClicked() {
    QCoreApplication::quit();
}

} // namespace vantora
