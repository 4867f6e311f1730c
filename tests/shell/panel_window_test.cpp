/*
 * Checks how the panel window deals with keyboard focus, and which Qt platform is preferred for a
 * set of environment values. The window tests show a PanelWindow, move focus to a second window
 * with activate and count the dismissed signals. Focus moves through the event loop, so a test
 * waits for a window to become active before it relies on that.
 */
#include "shell/display_platform.h"
#include "shell/panel_window.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace vantora {
namespace {

const QSizeF kPanelSize{318, 380};

// Shows `window` and makes it the active one, as a click on it would.
void activate(QWindow& window) {
    window.show();
    window.requestActivate();
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
    // calling test continues.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(PanelWindow, AFocusedPanelIsDismissedWhenAnotherWindowTakesFocusWhileItIsShown) {
    PanelWindow panel(PanelWindow::Style::focusedFloating, kPanelSize);
    EXPECT_FALSE(panel.view().flags() & Qt::WindowDoesNotAcceptFocus);
    QSignalSpy dismissed(&panel, &PanelWindow::dismissed);
    // This style takes focus even with Keyboard::leave, as the wait below shows; the floating
    // style follows the argument instead.
    panel.showAt({100, 50}, PanelWindow::Keyboard::leave);
    EXPECT_EQ(panel.frame(), QRectF(100, 50, 318, 380));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.view())) << "shown, the panel takes focus";

    QWindow elsewhere;
    activate(elsewhere);
    EXPECT_EQ(dismissed.count(), 1);

    // Hidden, it has nothing to dismiss.
    panel.hide();
    panel.showAt({100, 50}, PanelWindow::Keyboard::leave);
    // The panel must really hold focus before it is hidden, or the check that follows would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.view()));
    panel.hide();
    activate(elsewhere);
    // The spy keeps counting across both rounds, so 1 is still the signal from the first.
    EXPECT_EQ(dismissed.count(), 1);
}

TEST(PanelWindow, AFloatingPanelTakesNoFocusAndStaysWhenFocusMoves) {
    PanelWindow panel(PanelWindow::Style::floating, kPanelSize);
    EXPECT_TRUE(panel.view().flags() & Qt::WindowDoesNotAcceptFocus);
    QSignalSpy dismissed(&panel, &PanelWindow::dismissed);
    panel.showAt({100, 50}, PanelWindow::Keyboard::leave);
    QWindow elsewhere;
    activate(elsewhere);
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(dismissed.count(), 0);
}

TEST(PanelWindow, AFloatingPanelOpenedFromTheKeyboardTakesItAndOpenedByAClickAgainDoesNot) {
    PanelWindow panel(PanelWindow::Style::floating, kPanelSize);
    panel.showAt({100, 50}, PanelWindow::Keyboard::take);
    EXPECT_FALSE(panel.view().flags() & Qt::WindowDoesNotAcceptFocus);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel.view()));

    // Whether the window system then leaves the keyboard where it was shows on a real display
    // only (tests/shell/accessibility_end_to_end.py); here, that the window asks it to.
    panel.hide();
    // The second showing must set the flag again: it is decided at each showAt, not kept from the
    // earlier Keyboard::take.
    panel.showAt({100, 50}, PanelWindow::Keyboard::leave);
    EXPECT_TRUE(panel.view().flags() & Qt::WindowDoesNotAcceptFocus);
}

// A platform is chosen only if both displays are set and the user named none; the other cases give
// an empty string. All three arguments are string views, so swapping them would still compile.
TEST(DisplayPlatform, RunsOnXWaylandInAWaylandSessionThatOffersIt) {
    struct Case {
        const char* session;
        std::string_view qtPlatform, waylandDisplay, x11Display, chosen;
    } cases[] = {
        {"Wayland with XWayland", "", "wayland-0", ":0", "xcb"},
        {"Wayland without XWayland", "", "wayland-0", "", ""},
        {"X11", "", "", ":0", ""},
        {"a platform the user named", "wayland", "wayland-0", ":0", ""},
        {"nothing", "", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferredQtPlatform(c.qtPlatform, c.waylandDisplay, c.x11Display), c.chosen) << c.session;
}

} // namespace
} // namespace vantora
