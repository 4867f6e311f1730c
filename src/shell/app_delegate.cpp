#include "app_delegate.h"

#include "model/cache_manager.h"
#include "platform/log.h"
#include "shell/outside_click.h"
#include "shell/status_notifier_item.h"
#include "shell/tray_click_point.h"
#include "shell/tray_icon_image.h"
#include "shell/tray_tint.h"
#include "shell/xembed_tray_icon.h"
#include "vantora_version.h"
#include "views/qt/theme.h"

#include <QApplication>
#include <QCursor>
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
    tray_ = availableTray();
    setupPanel();
    setupStatusItem();
    setupEventMonitor();
    logLine("App launched");
}

void AppDelegate::applicationWillTerminate() {
    eventMonitor_.reset();
    logLine("App terminating");
}

AppDelegate::Tray AppDelegate::availableTray() const {
    // A StatusNotifierItem host first: it tells where a click landed and draws the menu itself.
    if (hasStatusNotifierWatcher(environment_.sessionBus())) return Tray::statusNotifier;
    if (environment_.hasXEmbedTray()) return Tray::xembed;
    return Tray::none;
}

void AppDelegate::setupPanel() {
    panel_ = tray_ != Tray::none
                 ? floatingPanelForThisDesktop(Theme::panelSize())
                 : std::make_unique<PanelWindow>(PanelWindow::Style::ordinaryWindow, Theme::panelSize());
    environment_.loadPanelContent(
        *panel_, [this] { quitClicked(); },
        [this] {
            // Escape is no click: the next click on the icon opens the panel again. An ordinary
            // window stays open.
            if (panel_->style() != PanelWindow::Style::ordinaryWindow) hidePanel();
        });
    connect(panel_.get(), &PanelWindow::closedByWindowSystem, this, &AppDelegate::quitClicked);
    connect(panel_.get(), &PanelWindow::dismissed, this, [this] {
        // Focus goes elsewhere on the mouse-down of a click, also of one on the tray icon.
        hidingClick_.hid(HidingClick::Clock::now(), std::nullopt);
        hidePanel();
    });
}

void AppDelegate::setupStatusItem() {
    switch (tray_) {
    case Tray::statusNotifier: {
        notifierTint_ = statusNotifierTint();
        auto item = std::make_unique<StatusNotifierItem>(environment_.sessionBus(), trayIconImage(notifierTint_),
                                                         contextMenu());
        retintWhenTheBarSettles(*item);
        // Opening the icon's menu means turning from the panel, on hosts that tell an application
        // nothing else of a click on its icon while the menu opens (GNOME's).
        connect(item.get(), &StatusNotifierItem::menuOpened, this, [this] {
            if (panel_->isShown()) hidePanel();
        });
        statusItem_ = std::move(item);
        break;
    }
    case Tray::xembed: statusItem_ = std::make_unique<XEmbedTrayIcon>(contextMenu()); break;
    case Tray::none: showWithoutTray(); return;
    }
    connect(statusItem_.get(), &TrayIcon::activated, this, &AppDelegate::statusItemClicked);
}

void AppDelegate::retintWhenTheBarSettles(StatusNotifierItem& item) {
    // A bar that has just started reserves its strip and paints itself a moment after its tray
    // is there, and a bar can move or change.
    constexpr std::chrono::milliseconds kSettleTime{1500};
    retint_.setSingleShot(true);
    retint_.setInterval(kSettleTime);
    connect(&retint_, &QTimer::timeout, &item, [this, &item] {
        const QColor tint = statusNotifierTint();
        if (tint == notifierTint_) return;
        notifierTint_ = tint;
        item.setIcon(trayIconImage(tint));
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, &retint_, qOverload<>(&QTimer::start));
    retint_.start();
}

void AppDelegate::showWithoutTray() {
    std::fputs("vantora: no system tray is available; showing the panel as a window until one appears.\n", stderr);
    panel_->show();
    cacheManager_->startRefreshing();
    trayArrival_ = std::make_unique<TrayArrival>(environment_.sessionBus(), environment_.hasXEmbedTray);
    connect(trayArrival_.get(), &TrayArrival::appeared, this, &AppDelegate::moveIntoTray);
}

void AppDelegate::moveIntoTray() {
    // The watch may tell twice before it goes (the watcher's name and the X11 tray at once).
    if (!trayArrival_) return;
    tray_ = availableTray();
    if (tray_ == Tray::none) return; // gone again before we looked
    std::fputs("vantora: a system tray appeared; the panel now opens from its icon.\n", stderr);
    // The watch is what called; it goes once this call has returned.
    trayArrival_.release()->deleteLater();
    hidePanel();
    setupPanel();
    setupStatusItem();
    setupEventMonitor();
}

void AppDelegate::setupEventMonitor() {
    if (tray_ == Tray::none) return; // an ordinary window stays open until it is closed
    eventMonitor_ = MouseDownMonitor::install([this] { handleMouseDown(QCursor::pos()); });
    if (!eventMonitor_)
        std::fputs("vantora: clicks outside the panel cannot be watched on this display; click the tray "
                   "icon to hide the panel.\n",
                   stderr);
}

TrayMenu AppDelegate::contextMenu() {
    TrayMenu menu;
    // Where a left click opens the menu, the panel is one of its entries. The host tells nothing
    // of where the icon is, so the panel opens where trays usually sit.
    if (tray_ == Tray::statusNotifier && trayOpensMenuOnLeftClick(environment_.currentDesktop()))
        menu.push_back({QStringLiteral("Open Vantora"),
                        [this] {
                            if (!panel_->isShown())
                                openPanelWhereTraysSit(keyboardForActivation(HidingClick::Clock::now()));
                        },
                        {}});
    menu.push_back({QStringLiteral("Check for Updates..."), [this] { checkForUpdates(); }, {}});
    menu.push_back({});
    menu.push_back({QStringLiteral("Quit"), [this] { quitClicked(); }, QKeySequence(Qt::CTRL | Qt::Key_Q)});
    return menu;
}

void AppDelegate::statusItemClicked(std::optional<PanelAnchor> clicked) {
    // The mouse-down of a click on the icon, when it was one, is handled before its activation.
    if (eventMonitor_) eventMonitor_->catchUp();
    const HidingClick::Clock::time_point now = HidingClick::Clock::now();
    const std::optional<QPointF> where = clicked ? std::optional(clicked->icon.center()) : std::nullopt;
    // The mouse-down of this very click hid the panel already; it was meant to close it.
    if (!panel_->isShown() && hidingClick_.endsWith(now, where)) return;
    const PanelWindow::Keyboard keyboard = keyboardForActivation(now);
    if (panel_->isShown())
        hidePanel();
    else if (clicked)
        openPanel(anchorForClick(*clicked), keyboard);
    else if (isX11Session() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        // On X11 the pointer is where it is now, on the icon just clicked. Elsewhere (Wayland,
        // and X11 clients under a Wayland compositor) this application may only know where the
        // pointer last crossed one of its own windows.
        openPanel(PanelAnchor::clickedAt(QCursor::pos()), keyboard);
    else
        openPanelWhereTraysSit(keyboard);
}

PanelWindow::Keyboard AppDelegate::keyboardForActivation(HidingClick::Clock::time_point when) const {
    // Trays activate an icon on a click's release, or once the time for a double click has
    // passed, so a click's activation comes within this span of its mouse-down.
    constexpr std::chrono::milliseconds kClickSpan{1500};
    // An activation without a mouse-down came from the keyboard (a tray that lets one move
    // through its icons) or from an assistive tool: the panel takes the keyboard, so that Tab
    // works at once. Where mouse-downs cannot be watched, it is taken for a click.
    const bool byPointer = !eventMonitor_ || (lastMouseDown_ && when - *lastMouseDown_ < kClickSpan);
    return byPointer ? PanelWindow::Keyboard::leave : PanelWindow::Keyboard::take;
}

PanelAnchor AppDelegate::anchorForClick(const PanelAnchor& clicked) const {
    if (!clicked.icon.isEmpty()) return clicked;
    // A clicked point stands for an icon as thick as its bar.
    const QPointF point = clicked.icon.topLeft();
    const QScreen* screen = QGuiApplication::screenAt(point.toPoint());
    if (!screen) return clicked;
    const std::optional<QRectF> bar = topLevelWindowAt(point, *screen);
    const TrayEdge edge = trayEdge(clicked.icon, bar, screen->geometry());
    return PanelAnchor::iconFrame(iconSpanAt(point, edge, bar, screen->geometry()));
}

void AppDelegate::togglePanel(const PanelAnchor& anchor, PanelWindow::Keyboard keyboard) {
    if (panel_->isShown())
        hidePanel();
    else
        openPanel(anchor, keyboard);
}

void AppDelegate::openPanel(const PanelAnchor& anchor, PanelWindow::Keyboard keyboard) {
    if (!statusItem_) return;
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    if (screens.empty()) return;
    const QScreen* screen = QGuiApplication::screenAt(anchor.icon.center().toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const std::optional<QRectF> trayBar = topLevelWindowAt(anchor.icon.center(), *screen);
    panel_->showAt(panelFrame(anchor, trayBar, screens, Theme::panelSize()).topLeft(), keyboard);
    cacheManager_->startRefreshing();
}

void AppDelegate::openPanelWhereTraysSit(PanelWindow::Keyboard keyboard) {
    if (panel_->isInLayerSurface()) {
        // Only the compositor knows the strips the bars reserve on its outputs; Qt, on XWayland
        // there, sees none.
        panel_->showAtTopRightOfUsableArea();
        cacheManager_->startRefreshing();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    openPanel(assumedTrayIcon({screen->geometry(), screen->availableGeometry()}), keyboard);
}

void AppDelegate::hidePanel() {
    cacheManager_->stopRefreshing();
    panel_->hide();
}

void AppDelegate::handleMouseDown(QPointF point) {
    lastMouseDown_ = HidingClick::Clock::now();
    // A click on one of our own windows (the tray icon, the panel, the menu, a dialog) went to
    // this application, not to another one.
    if (QGuiApplication::topLevelAt(point.toPoint())) return;
    if (!isOutsideClick(panel_->isShown(), panel_->frame(), point)) return;
    hidingClick_.hid(HidingClick::Clock::now(), point);
    hidePanel();
}

void AppDelegate::checkForUpdates() {
    updaterController_.checkForUpdates();
}

void AppDelegate::quitClicked() {
    QCoreApplication::quit();
}

} // namespace vantora
