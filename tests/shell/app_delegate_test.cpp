#include "shell/app_delegate.h"
#include "shell/panel_placement.h"
#include "support/manager_harness.h"

#include <QGuiApplication>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace vantora {
namespace {

// The delegate on a fixture manager, with a plain QML rectangle standing in for the panel view.
class AppDelegateTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> launch(bool hasTray) {
        const std::string qml =
            harness.home.writeFile("Panel.qml", "import QtQuick\nRectangle { color: \"steelblue\" }\n");
        ShellEnvironment environment;
        environment.loadPanelContent = [this, qml](PanelWindow& panel, std::function<void()> onQuit) {
            panel.view().setSource(QUrl::fromLocalFile(QString::fromStdString(qml)));
            quitPanel = std::move(onQuit);
        };
        environment.updateFeedAddress = [] { return std::nullopt; };
        environment.isTrayAvailable = [hasTray] { return hasTray; };
        auto delegate = std::make_unique<AppDelegate>(harness.manager, environment);
        ::testing::internal::CaptureStderr();
        delegate->applicationDidFinishLaunching();
        launchOutput = ::testing::internal::GetCapturedStderr();
        return delegate;
    }

    // Runs the event loop until something quits it; false when nothing did within five seconds.
    static bool eventLoopQuits(const std::function<void()>& action) {
        bool timedOut = false;
        QTimer::singleShot(0, action);
        QTimer::singleShot(5000, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        return !timedOut;
    }

    testing::ManagerHarness harness;
    std::function<void()> quitPanel;
    std::string launchOutput;
};

TEST_F(AppDelegateTest, LaunchCreatesTheHiddenFloatingPanelThenTheTrayIcon) {
    const auto delegate = launch(true);
    EXPECT_NE(launchOutput.find("[Vantora] App launched\n"), std::string::npos) << launchOutput;
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    const PanelWindow* panel = delegate->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->style(), PanelWindow::Style::floating);
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->view().size(), QSize(318, 380));
    const Qt::WindowFlags wanted =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    EXPECT_EQ(panel->view().flags() & wanted, wanted);
    ASSERT_NE(panel->view().rootObject(), nullptr) << "the panel's view is loaded at launch";

    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Vantora");
    EXPECT_FALSE(harness.manager->isRefreshing()) << "launching starts no scan";
}

TEST_F(AppDelegateTest, ClicksOnTheTrayIconShowAndHideThePanelAndItsRefresh) {
    const auto delegate = launch(true);
    const PanelAnchor click = PanelAnchor::clickedAt({640, 20});
    for (int round = 0; round < 2; ++round) {
        delegate->togglePanel(click);
        EXPECT_TRUE(delegate->panel()->isShown());
        EXPECT_EQ(delegate->panel()->frame().topLeft().toPoint(), QPoint(481, 24));
        EXPECT_TRUE(harness.manager->isRefreshing());
        delegate->togglePanel(click);
        EXPECT_FALSE(delegate->panel()->isShown());
        EXPECT_FALSE(harness.manager->isRefreshing());
    }
}

TEST_F(AppDelegateTest, AMouseDownOutsideTheShownPanelHidesIt) {
    const auto delegate = launch(true);
    delegate->openPanel(PanelAnchor::clickedAt({640, 20}));
    const QRect frame = delegate->panel()->frame().toRect();

    delegate->handleMouseDown(frame.center());
    EXPECT_TRUE(delegate->panel()->isShown()) << "a click inside the panel";
    delegate->handleMouseDown(QPointF(frame.right() + 40, frame.bottom() + 40));
    EXPECT_FALSE(delegate->panel()->isShown());
    EXPECT_FALSE(harness.manager->isRefreshing());

    delegate->handleMouseDown(QPointF(5, 5));
    EXPECT_FALSE(delegate->panel()->isShown()) << "a click while hidden changes nothing";
    EXPECT_FALSE(harness.manager->isRefreshing());
}

TEST_F(AppDelegateTest, APanelDismissedByTheWindowSystemHidesAndStopsRefreshing) {
    const auto delegate = launch(true);
    delegate->openPanel(PanelAnchor::clickedAt({640, 20}));
    ASSERT_TRUE(harness.manager->isRefreshing());
    emit delegate->panel()->dismissed();
    EXPECT_FALSE(delegate->panel()->isShown());
    EXPECT_FALSE(harness.manager->isRefreshing());
}

TEST_F(AppDelegateTest, WithoutATrayThePanelIsAWindowThatQuitsWhenClosed) {
    const auto delegate = launch(false);
    EXPECT_NE(launchOutput.find("no system tray is available"), std::string::npos) << launchOutput;
    EXPECT_EQ(delegate->statusItem(), nullptr);
    PanelWindow* panel = delegate->panel();
    EXPECT_EQ(panel->style(), PanelWindow::Style::ordinaryWindow);
    EXPECT_EQ(panel->view().title(), "Vantora");
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(harness.manager->isRefreshing());

    EXPECT_TRUE(eventLoopQuits([panel] { panel->view().close(); }));
}

TEST_F(AppDelegateTest, ThePanelsQuitEndsTheApplicationAndTerminationIsLogged) {
    const auto delegate = launch(true);
    ASSERT_TRUE(quitPanel);
    EXPECT_TRUE(eventLoopQuits(quitPanel));

    ::testing::internal::CaptureStderr();
    delegate->applicationWillTerminate();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Vantora] App terminating\n");
}

} // namespace
} // namespace vantora
