/*
 * Checks the geometry and timing behind clicks on a tray icon, using two side-by-side screens of
 * different heights. A reported point is first judged plausible or not, and a plausible one is
 * then widened into the strip an icon would cover on its bar. Separately, a remembered hiding of
 * the panel is matched against a later activation, so that the click which hid the panel does not
 * open it again. Each table row runs on its own, and its text names the row that failed.
 */
#include "shell/hiding_click.h"
#include "shell/tray_click_point.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

const QRectF kLeftScreen(0, 0, 1280, 800);
const QRectF kRightScreen(1280, 0, 1920, 1080);

TEST(TrayClickPointTest, TrustsOnlyPointsOnABarAlongAScreenEdge) {
    struct Case {
        const char* what;
        QPointF point;
        bool trusted;
    };
    // A point counts when some screen contains it within 128 of one of that screen's edges: x 3180
    // is 20 from the right edge at 1280 + 1920 = 3200. Both (10, 17) and (0, 0) are that near too,
    // yet are refused, because so close to the origin they look like offsets within an icon.
    const Case cases[] = {
        {"top bar, right end", {1240, 13}, true},
        {"bottom bar", {640, 790}, true},
        {"left bar", {20, 400}, true},
        {"right bar of the second screen", {3180, 500}, true},
        {"top bar of the second screen", {2000, 10}, true},
        {"relative to the icon (waybar's (10, 17))", {10, 17}, false},
        {"the origin itself", {0, 0}, false},
        {"a screen's middle", {640, 400}, false},
        {"below the shorter screen", {640, 900}, false},
        {"left of every screen", {-30, 400}, false},
        {"a bar's thickness off the edge, just", {640, 128}, true},
        {"beyond a bar's thickness", {640, 129}, false},
    };
    for (const Case& c : cases) {
        const std::optional<QPointF> trusted = plausibleTrayPoint(c.point, {kLeftScreen, kRightScreen});
        EXPECT_EQ(trusted.has_value(), c.trusted) << c.what;
        if (trusted) {
            EXPECT_EQ(*trusted, c.point) << c.what;
        }
    }
    EXPECT_FALSE(plausibleTrayPoint({640, 10}, {})) << "no screens at all";
}

TEST(TrayClickPointTest, AClickedPointStandsForAnIconAsThickAsItsBar) {
    struct Case {
        const char* what;
        QPointF point;
        TrayEdge edge;
        std::optional<QRectF> bar;
        QRectF span;
    };
    // The span has no length along the bar and the bar's full thickness across it. Without a known
    // bar, the point is taken as the bar's middle: y 785 is 15 above the bottom edge at 800, so
    // the thickness is 30 and the span starts at 770.
    const Case cases[] = {
        {"top bar known", {1000, 20}, TrayEdge::top, QRectF(0, 0, 1280, 26), {1000, 0, 0, 26}},
        {"bottom bar known", {1000, 790}, TrayEdge::bottom, QRectF(0, 772, 1280, 28), {1000, 772, 0, 28}},
        {"left bar known", {15, 300}, TrayEdge::left, QRectF(0, 0, 40, 800), {0, 300, 40, 0}},
        {"top bar unknown", {1000, 16}, TrayEdge::top, std::nullopt, {1000, 0, 0, 32}},
        {"bottom bar unknown", {1000, 785}, TrayEdge::bottom, std::nullopt, {1000, 770, 0, 30}},
        {"left bar unknown", {12, 300}, TrayEdge::left, std::nullopt, {0, 300, 24, 0}},
        {"right bar unknown", {1260, 300}, TrayEdge::right, std::nullopt, {1240, 300, 40, 0}},
        {"a window that does not hold the point",
         {1000, 16},
         TrayEdge::top,
         QRectF(0, 100, 300, 300),
         {1000, 0, 0, 32}},
    };
    for (const Case& c : cases) EXPECT_EQ(iconSpanAt(c.point, c.edge, c.bar, kLeftScreen), c.span) << c.what;
}

TEST(HidingClickTest, AnActivationSoonAfterAndNearTheHidingMouseDownIsThatSameClick) {
    using namespace std::chrono_literals;
    const HidingClick::Clock::time_point pressed{10s};
    struct Case {
        const char* what;
        std::chrono::milliseconds after;
        std::optional<QPointF> pressedAt;
        std::optional<QPointF> activatedAt;
        bool sameClick;
    };
    // If either point is absent, time alone decides.
    const Case cases[] = {
        {"released on the icon", 150ms, QPointF(1000, 12), QPointF(1002, 13), true},
        {"the host sent no point", 150ms, QPointF(1000, 12), std::nullopt, true},
        {"hidden through focus, no point", 150ms, std::nullopt, QPointF(1000, 12), true},
        {"the latest a click is held", 600ms, QPointF(1000, 12), QPointF(1000, 12), true},
        {"a deliberate click later", 900ms, QPointF(1000, 12), QPointF(1000, 12), false},
        {"an icon elsewhere", 150ms, QPointF(400, 500), QPointF(1000, 12), false},
        {"an activation from before the hiding", -50ms, QPointF(1000, 12), QPointF(1000, 12), false},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, since a match uses up the remembered hiding.
        HidingClick hiding;
        hiding.hid(pressed, c.pressedAt);
        EXPECT_EQ(hiding.endsWith(pressed + c.after, c.activatedAt), c.sameClick) << c.what;
    }

    HidingClick never;
    EXPECT_FALSE(never.endsWith(pressed, QPointF(1000, 12))) << "nothing hid the panel";
    HidingClick once;
    once.hid(pressed, QPointF(1000, 12));
    EXPECT_TRUE(once.endsWith(pressed + 100ms, QPointF(1000, 12)));
    EXPECT_FALSE(once.endsWith(pressed + 200ms, QPointF(1000, 12))) << "a second activation opens the panel again";
}

} // namespace
} // namespace vantora
