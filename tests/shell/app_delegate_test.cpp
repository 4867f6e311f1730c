/*
 * Drives the application delegate through launch, clicks, dismissal, quitting and the late arrival
 * of a tray, with its surroundings replaced by functions the test controls. launch() builds a
 * delegate on the fixture's one manager and keeps the quit and close callbacks that the panel's
 * content would receive. Checks of whether the panel is shown often come with one of the manager's
 * refreshing, since the two have to start and stop together. The second fixture adds a private
 * session bus on which the test acts as the tray's host, so that clicks and menu commands reach
 * the delegate as D-Bus calls.
 */
#include "private_session_bus.h"
#include "shell/app_delegate.h"
#include "shell/panel_placement.h"
#include "shell/status_notifier_item.h"
#include "support/manager_harness.h"
#include "support/qt_test_environment.h"

#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace vantora {
namespace {

// The delegate on a fixture manager, with a plain QML rectangle standing in for the panel view.
class AppDelegateTest : public ::testing::Test {
protected:
    // `hasTray`: whether an X11 tray that embeds icons is there; `bus`: the session bus, none
    // when the session has none.
    std::unique_ptr<AppDelegate> launch(bool hasTray, std::optional<QDBusConnection> bus = std::nullopt) {
        const std::string qml =
            harness.home.writeFile("Panel.qml", "import QtQuick\nRectangle { color: \"steelblue\" }\n");
        ShellEnvironment environment;
        // Each launch overwrites both callbacks, so with two delegates alive they belong to the
        // one launched last.
        environment.loadPanelContent = [this, qml](PanelWindow& panel, std::function<void()> onQuit,
                                                   std::function<void()> onClose) {
            panel.view().setSource(QUrl::fromLocalFile(QString::fromStdString(qml)));
            quitPanel = std::move(onQuit);
            closePanel = std::move(onClose);
        };
        environment.updateFeedAddress = [] { return std::nullopt; };
        // Evaluated anew at each call, so a test can set xembedTrayAppeared after launch and a
        // running delegate finds a tray at its next look.
        environment.hasXEmbedTray = [this, hasTray] { return hasTray || xembedTrayAppeared; };
        // A connection object made from a name that was never registered is not connected, which
        // is how a session without a bus looks to the delegate.
        environment.sessionBus = [bus] { return bus.value_or(QDBusConnection(QStringLiteral("no session bus"))); };
        environment.currentDesktop = [this] { return currentDesktop; };
        auto delegate = std::make_unique<AppDelegate>(harness.manager, environment);
        ::testing::internal::CaptureStderr();
        // Standard error is captured around this call alone, so launchOutput holds what launching
        // printed and nothing from later steps.
        delegate->applicationDidFinishLaunching();
        launchOutput = ::testing::internal::GetCapturedStderr();
        return delegate;
    }

    // Runs the event loop until something quits it; false when nothing did within five seconds.
    static bool eventLoopQuits(const std::function<void()>& action) {
        bool timedOut = false;
        // Queued rather than called directly, because a quit requested before exec() runs would
        // have no effect and the loop would then run until the timeout.
        QTimer::singleShot(0, action);
        QTimer::singleShot(5000, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        return !timedOut;
    }

    testing::ManagerHarness harness;
    // Both are empty until launch() has loaded the panel's content, so tests assert that they are
    // set before the first call.
    std::function<void()> quitPanel;
    std::function<void()> closePanel;
    std::string launchOutput;
    bool xembedTrayAppeared = false;
    // Empty, meaning no known desktop, unless a test sets it before it launches.
    QString currentDesktop;
};

// Launching costs the user nothing visible and no disk work: the panel is ready but hidden, the
// icon sits in the tray, and no scan runs until the panel opens.
TEST_F(AppDelegateTest, LaunchPreparesTheHiddenPanelAndTheIconWithoutScanning) {
    const auto delegate = launch(true);
    EXPECT_NE(launchOutput.find("[Vantora] App launched\n"), std::string::npos) << launchOutput;
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "hiding the panel must not end the program";

    const PanelWindow* panel = delegate->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(panel->view().isVisible());
    ASSERT_NE(panel->view().rootObject(), nullptr) << "the first click shows a loaded panel";

    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Vantora");
    // Work that launching had queued would run in these two steps, so the checks after them also
    // cover a scan that starts late.
    harness.queue.runPending();
    QCoreApplication::processEvents();
    EXPECT_FALSE(harness.manager->isRefreshing());
    EXPECT_EQ(harness.scansStarted(), 0) << "launching starts no scan";
}

TEST_F(AppDelegateTest, ClicksOnTheTrayIconShowAndHideThePanelAndItsRefresh) {
    const auto delegate = launch(true);
    const PanelAnchor click = PanelAnchor::clickedAt({640, 20});
    // The second round shows that hiding leaves nothing behind that would keep the panel from
    // opening again at the same place.
    for (int round = 0; round < 2; ++round) {
        delegate->togglePanel(click, PanelWindow::Keyboard::leave);
        EXPECT_TRUE(delegate->panel()->isShown());
        // The panel is 318 wide and centred on the click, so its left edge is 640 - 159 = 481. Its
        // top lies 4 below the click: 20 + 4 = 24.
        EXPECT_EQ(delegate->panel()->frame().topLeft().toPoint(), QPoint(481, 24));
        EXPECT_TRUE(harness.manager->isRefreshing());
        delegate->togglePanel(click, PanelWindow::Keyboard::leave);
        EXPECT_FALSE(delegate->panel()->isShown());
        EXPECT_FALSE(harness.manager->isRefreshing());
    }
}

TEST_F(AppDelegateTest, AMouseDownOutsideTheShownPanelHidesIt) {
    const auto delegate = launch(true);
    delegate->openPanel(PanelAnchor::clickedAt({640, 20}), PanelWindow::Keyboard::leave);
    const QRect frame = delegate->panel()->frame().toRect();

    delegate->handleMouseDown(frame.center());
    EXPECT_TRUE(delegate->panel()->isShown()) << "a click inside the panel";
    // 40 beyond both the right and the bottom edge, so the point is outside whichever side is
    // looked at.
    delegate->handleMouseDown(QPointF(frame.right() + 40, frame.bottom() + 40));
    EXPECT_FALSE(delegate->panel()->isShown());
    EXPECT_FALSE(harness.manager->isRefreshing());

    delegate->handleMouseDown(QPointF(5, 5));
    EXPECT_FALSE(delegate->panel()->isShown()) << "a click while hidden changes nothing";
    EXPECT_FALSE(harness.manager->isRefreshing());
}

TEST_F(AppDelegateTest, APanelDismissedByTheWindowSystemHidesAndStopsRefreshing) {
    const auto delegate = launch(true);
    delegate->openPanel(PanelAnchor::clickedAt({640, 20}), PanelWindow::Keyboard::leave);
    ASSERT_TRUE(harness.manager->isRefreshing());
    // Emitting the signal hides nothing by itself, so the hidden panel and the stopped refresh
    // come from what is connected to it.
    emit delegate->panel()->dismissed();
    EXPECT_FALSE(delegate->panel()->isShown());
    EXPECT_FALSE(harness.manager->isRefreshing());
}

TEST_F(AppDelegateTest, ThePanelsCloseHidesItAndTheNextClickOnTheIconOpensItAgain) {
    const auto delegate = launch(true);
    const PanelAnchor click = PanelAnchor::clickedAt({640, 20});
    delegate->openPanel(click, PanelWindow::Keyboard::leave);
    ASSERT_TRUE(closePanel);
    closePanel();
    EXPECT_FALSE(delegate->panel()->isShown());
    EXPECT_FALSE(harness.manager->isRefreshing());
    // A mouse-down that hides the panel makes the next activation of the icon count as a close.
    // Closing through this callback must leave no such mark, or this click would be lost.
    delegate->togglePanel(click, PanelWindow::Keyboard::leave);
    EXPECT_TRUE(delegate->panel()->isShown()) << "Escape was no click on the icon";
    // Both delegates share the manager, so the refresh that the first one's open panel started is
    // stopped before the second launches.
    harness.manager->stopRefreshing();

    const auto windowed = launch(false);
    // This is now the callback of the second delegate, whose panel is an ordinary window: the same
    // close request that hides a tray panel must leave it open, since there is no icon to bring it
    // back.
    closePanel();
    EXPECT_TRUE(windowed->panel()->isShown()) << "an ordinary window stays open";
    harness.manager->stopRefreshing();
}

TEST_F(AppDelegateTest, WithoutATrayThePanelIsAWindowThatQuitsWhenClosed) {
    // Neither kind of tray exists here: the X11 check says no and no session bus is passed in.
    const auto delegate = launch(false);
    EXPECT_NE(launchOutput.find("no system tray is available; showing the panel as a window until one appears"),
              std::string::npos)
        << launchOutput;
    EXPECT_EQ(delegate->statusItem(), nullptr);
    PanelWindow* panel = delegate->panel();
    EXPECT_EQ(panel->style(), PanelWindow::Style::ordinaryWindow);
    EXPECT_EQ(panel->view().title(), "Vantora");
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(harness.manager->isRefreshing());

    // Launching turned off quitting with the last window, at least with a tray, so closing this
    // window has to end the event loop by another way. If it does not, the five-second timer ends
    // it and the result is false.
    EXPECT_TRUE(eventLoopQuits([panel] { panel->view().close(); }));
}

TEST_F(AppDelegateTest, ThePanelsQuitEndsTheApplicationAndTerminationIsLogged) {
    const auto delegate = launch(true);
    ASSERT_TRUE(quitPanel);
    EXPECT_TRUE(eventLoopQuits(quitPanel));

    ::testing::internal::CaptureStderr();
    // Called directly, as the end of the loop above does not stand for the whole program ending.
    // The comparison is exact, so any other line printed while terminating fails the test.
    delegate->applicationWillTerminate();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Vantora] App terminating\n");
}

// The delegate on a StatusNotifierItem tray, whose host the test plays on a private bus.
class AppDelegateOnStatusNotifierTrayTest : public AppDelegateTest {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its bus.
    void SetUp() override { ASSERT_TRUE(bus.failure().isEmpty()) << bus.failure().toStdString(); }

    static const StatusNotifierItem& item(const AppDelegate& delegate) {
        const auto* item = dynamic_cast<const StatusNotifierItem*>(delegate.statusItem());
        EXPECT_NE(item, nullptr) << "the icon is no StatusNotifierItem of ours";
        return *item;
    }

    // Only builds the message and leaves the sending to the caller: some wait for the reply, while
    // others must return to the event loop at once.
    QDBusMessage callItem(const AppDelegate& delegate, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& arguments) const {
        QDBusMessage call = QDBusMessage::createMethodCall(item(delegate).serviceName(), path, interface, method);
        call.setArguments(arguments);
        return call;
    }

    // Plays a left click on the icon. It waits for the reply, so callers can check the panel right
    // after it. The coordinates are cut to whole numbers because the D-Bus method takes integers.
    void activate(const AppDelegate& delegate, QPointF at) {
        const QDBusMessage reply = bus.callFromHost(callItem(
            delegate, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {int(at.x()), int(at.y())}));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    testing::PrivateSessionBus bus;
};

TEST_F(AppDelegateOnStatusNotifierTrayTest, ThePanelOpensNextToTheClickedPointAndASecondClickClosesIt) {
    // The watcher has to be on the bus before launch; without it the delegate would find no tray
    // and show an ordinary window.
    testing::FakeStatusNotifierWatcher watcher(bus.host());
    const auto delegate = launch(false, bus.application());
    // The registration travels over the bus, so events have to run before the watcher knows the
    // item.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !watcher.registeredItems().isEmpty(); }));
    EXPECT_EQ(watcher.registeredItems(), QStringList{bus.application().baseService() + "/StatusNotifierItem"});
    EXPECT_EQ(delegate->panel()->style(), PanelWindow::Style::floating);

    const QRectF screen = QGuiApplication::primaryScreen()->geometry();
    // A click 12 from the screen's edge is taken as the middle of a bar 24 deep. Under a top bar
    // the panel starts at 24 + 4; over a bottom bar its 380 of height come off as well. Across, it
    // starts 159, half its width, left of the click. The point (10, 17) cannot be a place on the
    // screen's bar, so the panel goes to the top right corner, 318 from the right edge and 4 from
    // the top.
    struct Case {
        const char* what;
        QPointF clicked;
        QPoint panelAt;
    };
    // Without the bar's window the icon is taken to be centred on its bar.
    const Case cases[] = {
        {"top bar",
         {screen.center().x(), screen.top() + 12},
         QPoint(int(screen.center().x()) - 159, int(screen.top()) + 24 + 4)},
        {"bottom bar",
         {screen.center().x(), screen.bottom() - 12},
         QPoint(int(screen.center().x()) - 159, int(screen.bottom()) - 24 - 4 - 380)},
        {"a point relative to the icon: the top right corner",
         {10, 17},
         QPoint(int(screen.right()) - 318, int(screen.top()) + 4)},
    };
    for (const Case& c : cases) {
        activate(*delegate, c.clicked);
        EXPECT_TRUE(delegate->panel()->isShown()) << c.what;
        EXPECT_EQ(delegate->panel()->frame().topLeft().toPoint(), c.panelAt) << c.what;
        EXPECT_TRUE(harness.manager->isRefreshing()) << c.what;
        // The second activation also leaves the panel hidden for the next case, whose first
        // activation has to open it.
        activate(*delegate, c.clicked);
        EXPECT_FALSE(delegate->panel()->isShown()) << c.what;
        EXPECT_FALSE(harness.manager->isRefreshing()) << c.what;
    }
}

TEST_F(AppDelegateOnStatusNotifierTrayTest, TheMouseDownThatHidThePanelMakesItsActivationAClose) {
    testing::FakeStatusNotifierWatcher watcher(bus.host());
    const auto delegate = launch(false, bus.application());
    const QPointF icon(QGuiApplication::primaryScreen()->geometry().center().x(), 12);
    activate(*delegate, icon);
    ASSERT_TRUE(delegate->panel()->isShown());

    // The host's own bar is another application's window: its mouse-down hides the panel first.
    delegate->handleMouseDown(icon);
    EXPECT_FALSE(delegate->panel()->isShown());
    // The panel is already hidden when this activation arrives. Taken by itself it would open the
    // panel again, and a click on the icon could not close it.
    activate(*delegate, icon);
    EXPECT_FALSE(delegate->panel()->isShown()) << "the second click on the icon closed the panel";

    // The mouse-down accounts for one activation only; were its mark kept, this click would be
    // swallowed too.
    activate(*delegate, icon);
    EXPECT_TRUE(delegate->panel()->isShown()) << "the next click opens it again";
}

TEST_F(AppDelegateOnStatusNotifierTrayTest, TheTraysMenuHoldsBothCommandsAndItsQuitEndsTheApplication) {
    testing::FakeStatusNotifierWatcher watcher(bus.host());
    const auto delegate = launch(false, bus.application());
    // Asks for the layout from the root, 0, to any depth, -1, with only the two named properties.
    // The other properties are left out of the reply, so the maps below can be compared whole.
    const QDBusMessage reply = bus.callFromHost(
        callItem(*delegate, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{"label", "type"}}));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The reply carries the layout's revision first, so the tree itself is the second value.
    const auto root = qdbus_cast<DBusMenuLayout>(reply.arguments().value(1));
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].properties, (QVariantMap{{"label", "Check for Updates..."}}));
    EXPECT_EQ(root.children[1].properties, (QVariantMap{{"type", "separator"}}));
    EXPECT_EQ(root.children[2].properties, (QVariantMap{{"label", "Quit"}}));

    // Entry 3 is Quit, the last of the three below the root.
    const QDBusMessage quit = callItem(*delegate, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                       {3, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Sent without waiting, because host and application live in this one process: the lambda has
    // to return to the event loop before the delegate can receive the call.
    EXPECT_TRUE(eventLoopQuits([&] { bus.host().asyncCall(quit); }));
}

TEST_F(AppDelegateOnStatusNotifierTrayTest, WhereALeftClickOpensTheMenuThePanelIsItsFirstEntry) {
    testing::FakeStatusNotifierWatcher watcher(bus.host());
    struct Case {
        const char* desktop;
        bool panelEntry;
    };
    // A desktop may state several names separated by colons, and GNOME counts in second place as
    // it does alone. The empty name stands for a desktop that states nothing and gets no panel
    // entry.
    const Case cases[] = {
        {"GNOME", true},
        {"ubuntu:GNOME", true},
        {"GNOME-Classic:GNOME", true},
        {"Unity", true},
        {"XFCE", false},
        {"LXQt", false},
        {"KDE", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Set before launch, so that the delegate sees this case's desktop from its start.
        currentDesktop = QString::fromLatin1(c.desktop);
        const auto delegate = launch(false, bus.application());
        const QDBusMessage reply = bus.callFromHost(
            callItem(*delegate, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{"label"}}));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.desktop << reply.errorMessage().toStdString();
        const auto root = qdbus_cast<DBusMenuLayout>(reply.arguments().value(1));
        ASSERT_FALSE(root.children.isEmpty()) << c.desktop;
        // Only the first entry is compared, so the case also fails when the panel's entry is
        // present but further down.
        EXPECT_EQ(root.children.front().properties.value("label") == "Open Vantora", c.panelEntry) << c.desktop;
        if (!c.panelEntry) continue;

        // Sends a menu event as the host would and does not wait for it; the processEventsUntil
        // calls after it give the event time to arrive and take effect.
        const auto event = [&](int id, const char* what) {
            bus.host().asyncCall(callItem(*delegate, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                          {id, QString(what), QVariant::fromValue(QDBusVariant(0)), 0u}));
        };
        // With the panel's entry in first place, 1 is its number; the root menu itself is 0.
        event(1, "clicked");
        EXPECT_TRUE(testing::processEventsUntil([&] { return delegate->panel()->isShown(); })) << c.desktop;
        EXPECT_TRUE(harness.manager->isRefreshing()) << c.desktop;
        // A click on the icon while the panel is open opens the menu, and only tells so.
        event(0, "opened");
        // No Activate call comes in this step, so the news that the menu opened is enough to hide
        // the panel and stop its refresh.
        EXPECT_TRUE(testing::processEventsUntil([&] { return !delegate->panel()->isShown(); })) << c.desktop;
        EXPECT_FALSE(harness.manager->isRefreshing()) << c.desktop;
    }
}

TEST_F(AppDelegateOnStatusNotifierTrayTest, StartedBeforeAnyTrayItShowsAWindowThenMovesIntoTheFirstTray) {
    struct Case {
        const char* what;
        bool statusNotifierTray;
    };
    for (const Case c : {Case{"a StatusNotifierItem watcher", true}, Case{"an X11 tray", false}}) {
        // The flag belongs to the fixture and outlives a round, so it is cleared before the launch
        // that must find no tray.
        xembedTrayAppeared = false;
        const auto delegate = launch(false, bus.application());
        ASSERT_EQ(delegate->statusItem(), nullptr) << c.what;
        EXPECT_EQ(delegate->panel()->style(), PanelWindow::Style::ordinaryWindow) << c.what;
        EXPECT_TRUE(delegate->panel()->isShown()) << c.what;

        // Declared after the delegate, so it leaves the bus first at the end of a round and the
        // next launch finds no watcher there. It stays null in the X11 round.
        std::unique_ptr<testing::FakeStatusNotifierWatcher> watcher;
        if (c.statusNotifierTray)
            watcher = std::make_unique<testing::FakeStatusNotifierWatcher>(bus.host());
        else
            xembedTrayAppeared = true;
        ::testing::internal::CaptureStderr();
        // Nothing calls the delegate here: it has to notice the new tray by itself while events
        // run.
        EXPECT_TRUE(testing::processEventsUntil([&] { return delegate->statusItem() != nullptr; })) << c.what;
        const std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find("vantora: a system tray appeared; the panel now opens from its icon.\n"),
                  std::string::npos)
            << c.what << ": " << output;
        // The same delegate turns its window into a floating panel and hides it, so the refresh
        // that the window had started must stop as well.
        EXPECT_EQ(delegate->panel()->style(), PanelWindow::Style::floating) << c.what;
        EXPECT_FALSE(delegate->panel()->isShown()) << c.what;
        EXPECT_FALSE(harness.manager->isRefreshing()) << c.what;
        if (watcher) {
            EXPECT_TRUE(testing::processEventsUntil([&] { return !watcher->registeredItems().isEmpty(); }))
                << "the icon registered with the watcher that appeared";
        } else {
            // An X11 tray needs an icon of another kind, so the status item exists but is no
            // StatusNotifierItem.
            EXPECT_EQ(dynamic_cast<StatusNotifierItem*>(delegate->statusItem()), nullptr) << c.what;
        }
    }
}

} // namespace
} // namespace vantora
