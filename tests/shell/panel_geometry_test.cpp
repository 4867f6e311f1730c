/*
 * Checks, on plain rectangles and without opening a window, where the tray panel goes and which
 * clicks count as outside it. For one screen, trayEdge picks an edge from the icon and an optional
 * bar, and panelOrigin takes that edge to place the panel within the usable area. Among several
 * screens, panelFrame goes from an anchor to the finished frame in one call, and assumedTrayIcon
 * supplies the anchor when no click position is known. Most tests walk a table of cases whose
 * first text names the failing row. Coordinates grow downwards from the top left unless
 * fromBottomLeft converts them.
 */
#include "shell/outside_click.h"
#include "shell/panel_placement.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantora {
namespace {

constexpr double kScreenHeight = 1080;
// Half of this size, 159 by 190, is what centring subtracts from an icon's centre, so the expected
// origins below depend on it.
const QSizeF kPanelSize{318, 380};

// A rectangle given with the origin at the bottom left of the screen, as Qt sees it.
QRectF fromBottomLeft(double minX, double minY, double maxX, double maxY) {
    // Flipping swaps the roles of the two y values: maxY gives the top edge and minY the bottom
    // one. For y 875 to 900 on a height of 1080 the result spans y 180 to 205.
    return QRectF(QPointF(minX, kScreenHeight - maxY), QPointF(maxX, kScreenHeight - minY));
}

TEST(PanelPlacement, HangsFourPointsBelowAnIconOnATopTrayAndCentredOnIt) {
    // The icon at x 1000 to 1024 and y 875 to 900, counted from the bottom, puts the panel's
    // bottom-left corner at (853, 491): it spans y 491 to 871 there.
    const QRectF screen(0, 0, 1920, kScreenHeight);
    const QRectF icon = fromBottomLeft(1000, 875, 1024, 900);
    const QRectF expectedPanel = fromBottomLeft(853, 491, 853 + 318, 491 + 380);

    const TrayEdge edge = trayEdge(icon, QRectF(0, 0, 1920, 26), screen);
    ASSERT_EQ(edge, TrayEdge::top);
    // The icon's centre x 1012 less half the panel's width, 159, gives 853; its bottom edge 205
    // plus the gap of 4 gives 209.
    const QPointF origin = panelOrigin(icon, edge, kPanelSize, screen);
    EXPECT_EQ(origin, expectedPanel.topLeft());
    // The same corner as plain numbers. Icon and expected panel both pass through fromBottomLeft,
    // so a mistake there could cancel out in the comparison before this one.
    EXPECT_EQ(origin, QPointF(853, 209));
    const QRectF panel(origin, kPanelSize);
    EXPECT_DOUBLE_EQ(panel.top() - icon.bottom(), 4.0);
    EXPECT_DOUBLE_EQ(panel.center().x(), icon.center().x());
}

// Expected origins come from two steps. Away from the bar, the panel keeps 4 points from the icon;
// along the bar, it is centred on the icon and then shifted to fit the usable area. For the foot
// of the right bar, x is 1255 - 4 - 318 = 933; centring gives y 782 - 190 = 592, which would end
// at 972, so y becomes 800 - 380 = 420.
TEST(PanelPlacement, FacesTheInsideOfTheScreenFromAnyTrayEdgeAndStaysWhollyOnIt) {
    const QRectF screen(0, 0, 1280, 800);
    // A screen that doesn't start at x 0 shows whether limits are taken from its own edges: the
    // panel's rightmost x is 1280 + 1920 - 318 = 2882.
    const QRectF nextMonitor(1280, 0, 1920, 1080);
    // The 1280 × 800 screen in points at a scale of 2. The panel keeps its size in points, so its
    // rightmost x is 640 - 318 = 322.
    const QRectF scaledByTwo(0, 0, 640, 400);
    const std::optional<QRectF> unknown;
    // Icons of zero size stand for a bare pointer position. Without a usable bar the nearest edge
    // decides: (700, 790) is 10 points from the bottom, so y is 790 - 4 - 380 = 406. At (10, 10)
    // top and left are equally near, and the top is expected. Where the usable area is smaller
    // than the panel, its top-left corner wins, so the panel starts at (100, 50) and runs over the
    // far sides.
    struct Case {
        const char* where;
        QRectF icon;
        std::optional<QRectF> bar;
        QRectF screen;
        QRectF available;
        TrayEdge edge;
        QPointF origin;
    } cases[] = {
        {"middle of a top bar", {628, 1, 24, 24}, QRectF(0, 0, 1280, 26), screen, screen, TrayEdge::top, {481, 29}},
        // Centred it would reach x 1427; it moves left instead.
        {"right end of a top bar", {1256, 1, 24, 24}, QRectF(0, 0, 1280, 26), screen, screen, TrayEdge::top, {962, 29}},
        {"bottom bar", {628, 775, 24, 24}, QRectF(0, 774, 1280, 26), screen, screen, TrayEdge::bottom, {481, 391}},
        {"left end of a bottom bar above the usable area's edge",
         {2, 776, 24, 24},
         QRectF(0, 774, 1280, 26),
         screen,
         QRectF(0, 0, 1280, 774),
         TrayEdge::bottom,
         {0, 392}},
        {"left bar", {1, 388, 24, 24}, QRectF(0, 0, 26, 800), screen, screen, TrayEdge::left, {29, 210}},
        // A corner icon of a left bar: the top edge is as near, but the bar is tall.
        {"top of a left bar", {1, 1, 24, 24}, QRectF(0, 0, 26, 800), screen, screen, TrayEdge::left, {29, 0}},
        {"foot of a right bar",
         {1255, 770, 24, 24},
         QRectF(1254, 0, 26, 800),
         screen,
         screen,
         TrayEdge::right,
         {933, 420}},
        {"top bar of the monitor on the right",
         {3176, 0, 24, 24},
         QRectF(1280, 0, 1920, 26),
         nextMonitor,
         nextMonitor,
         TrayEdge::top,
         {2882, 28}},
        {"right end of a top bar at a scale of 2",
         {627, 0, 13, 13},
         QRectF(0, 0, 640, 13),
         scaledByTwo,
         scaledByTwo,
         TrayEdge::top,
         {322, 17}},
        {"pointer near the bottom, icon unknown",
         {700, 790, 0, 0},
         unknown,
         screen,
         screen,
         TrayEdge::bottom,
         {541, 406}},
        {"pointer near the right, icon unknown",
         {1270, 300, 0, 0},
         unknown,
         screen,
         screen,
         TrayEdge::right,
         {948, 110}},
        {"pointer in a top-left corner, icon unknown", {10, 10, 0, 0}, unknown, screen, screen, TrayEdge::top, {0, 14}},
        // A window covering the screen (a desktop) says nothing about the tray.
        {"pointer near the left over a desktop window",
         {5, 400, 0, 0},
         QRectF(screen),
         screen,
         screen,
         TrayEdge::left,
         {9, 210}},
        {"square tray of one icon on the right",
         {1255, 300, 24, 24},
         QRectF(1254, 299, 26, 26),
         screen,
         screen,
         TrayEdge::right,
         {933, 122}},
        {"usable area smaller than the panel",
         {10, 10, 0, 0},
         unknown,
         screen,
         QRectF(100, 50, 300, 300),
         TrayEdge::top,
         {100, 50}},
    };
    for (const auto& c : cases) {
        // The edge is judged against the whole screen, while the origin is limited to the usable
        // area; the two differ where a bar reserves a strip.
        const TrayEdge edge = trayEdge(c.icon, c.bar, c.screen);
        EXPECT_EQ(edge, c.edge) << c.where;
        const QPointF origin = panelOrigin(c.icon, edge, kPanelSize, c.available);
        EXPECT_EQ(origin, c.origin) << c.where;
        const QRectF panel(origin, kPanelSize);
        // False only for the 300 × 300 area, where no position could hold the panel and the
        // containment check below has to be skipped.
        const bool fits = c.available.width() >= kPanelSize.width() && c.available.height() >= kPanelSize.height();
        EXPECT_TRUE(!fits || c.available.contains(panel)) << c.where;
        // Says something only for icons with a size: QRectF::intersects is false for an empty
        // rectangle, so the pointer cases pass it wherever the panel is.
        EXPECT_FALSE(panel.intersects(c.icon)) << c.where;
    }
}

TEST(PanelPlacement, TakesTheScreenOfTheAnchorAndItsUsableAreaAmongSeveral) {
    // Left a 1280 × 800 screen with a 26-point top bar; right of it a 1920 × 1080 screen at a
    // scale of 2 (960 × 540 points) with a 30-point bottom bar; below the first one a portrait
    // screen with a 40-point left bar.
    const std::vector<ScreenArea> screens{
        {{0, 0, 1280, 800}, {0, 26, 1280, 774}},
        {{1280, 0, 960, 540}, {1280, 0, 960, 510}},
        {{0, 800, 800, 1280}, {40, 800, 760, 1280}},
    };
    // A click has no icon frame, so the usable area may push the panel further than the 4-point
    // gap. On the first top bar, 13 + 4 = 17 is raised to 26, while the icon frame ending at y 25
    // gives 29 and stays. On the scaled screen's bottom bar, 525 - 4 - 380 = 141 would end at 521,
    // past 510, so y becomes 130.
    struct Case {
        const char* where;
        PanelAnchor anchor;
        std::optional<QRectF> bar;
        QRectF frame;
    } cases[] = {
        {"a click in the middle of the first screen's top bar",
         PanelAnchor::clickedAt({640, 13}),
         std::nullopt,
         {481, 26, 318, 380}},
        {"an icon frame at the right end of that bar",
         PanelAnchor::iconFrame({1254, 1, 24, 24}),
         QRectF(0, 0, 1280, 26),
         {962, 29, 318, 380}},
        {"a click on the scaled screen's bottom bar",
         PanelAnchor::clickedAt({1760, 525}),
         std::nullopt,
         {1601, 130, 318, 380}},
        // Nearer to the right edge than to the bottom one, but in the strip the bottom bar reserves.
        {"a click at the scaled screen's right end",
         PanelAnchor::clickedAt({2235, 525}),
         std::nullopt,
         {1922, 130, 318, 380}},
        // Hosts may report the last pixel row of a bottom bar as the screen's height.
        {"a click reported just below the scaled screen",
         PanelAnchor::clickedAt({1760, 540}),
         std::nullopt,
         {1601, 130, 318, 380}},
        {"a click on the first screen's bar next to the second screen",
         PanelAnchor::clickedAt({1275, 13}),
         std::nullopt,
         {962, 26, 318, 380}},
        {"a click on the portrait screen's left bar",
         PanelAnchor::clickedAt({20, 1440}),
         std::nullopt,
         {40, 1250, 318, 380}},
        {"a click left of every screen", PanelAnchor::clickedAt({-30, 1500}), std::nullopt, {40, 1310, 318, 380}},
    };
    for (const auto& c : cases) {
        const QRectF frame = panelFrame(c.anchor, c.bar, screens, kPanelSize);
        EXPECT_EQ(frame, c.frame) << c.where;
        // Looks the screen up again from the anchor, so a frame that fits a different screen
        // fails. This also covers the two clicks that lie outside every screen.
        EXPECT_TRUE(screenHolding(c.anchor, screens).available.contains(frame)) << c.where;
    }
}

// The assumed icon sits at the right end of a horizontal bar and at the foot of a vertical one.
// For the left bar this gives x 48 + 4 = 52 and y 800 - 380 = 420. With no strip the panel hangs
// from the screen's top right, at y 4.
TEST(PanelPlacement, WithoutAClickedPositionHangsFromTheTrayEndOfTheReservingBar) {
    const QRectF screen(0, 0, 1280, 800);
    struct Case {
        const char* bar;
        QRectF available;
        std::optional<QRectF> strip;
        QPointF panelAt;
    } cases[] = {
        {"a 32-point top bar", {0, 32, 1280, 768}, QRectF(0, 0, 1280, 32), {962, 36}},
        {"a 29-point bottom bar", {0, 0, 1280, 771}, QRectF(0, 771, 1280, 29), {962, 387}},
        {"a 48-point left bar", {48, 0, 1232, 800}, QRectF(0, 0, 48, 800), {52, 420}},
        {"a 48-point right bar", {0, 0, 1232, 800}, QRectF(1232, 0, 48, 800), {910, 420}},
        {"no bar that reserves a strip", screen, std::nullopt, {962, 4}},
    };
    for (const Case& c : cases) {
        const ScreenArea area{screen, c.available};
        // The strip is what the usable area leaves of the screen: 800 - 771 = 29 points at the
        // bottom in the second case, and no value when both rectangles are equal.
        EXPECT_EQ(reservedStrip(area), c.strip) << c.bar;
        const QRectF frame = panelFrame(assumedTrayIcon(area), std::nullopt, std::vector{area}, kPanelSize);
        EXPECT_EQ(frame.topLeft(), c.panelAt) << c.bar;
    }
}

// Left and top edges belong to the panel, right and bottom ones don't: x 1170 is inside and 1171,
// which is 853 + 318, is outside. QRectF::contains counts points on the far edges as inside, so it
// can't replace this check as it stands.
TEST(OutsideClick, HidesOnlyAShownPanelForPointsOutsideItsHalfOpenFrame) {
    const QRectF frame(853, 209, 318, 380); // x 853 to 1171, y 209 to 589
    struct Case {
        const char* where;
        QPointF point;
        bool outside;
    } cases[] = {
        {"centre", {1012, 400}, false},
        {"top-left corner", {853, 209}, false},
        {"left edge", {853, 500}, false},
        {"top edge", {1000, 209}, false},
        {"last pixel column", {1170, 300}, false},
        {"last pixel row", {1000, 588}, false},
        {"right edge", {1171, 300}, true},
        {"bottom edge", {1000, 589}, true},
        {"bottom-right corner", {1171, 589}, true},
        {"left of it", {852, 300}, true},
        {"above it, on the tray", {1012, 200}, true},
        {"far away", {10, 1000}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isOutsideClick(true, frame, c.point), c.outside) << c.where;
        // Runs over the same points, inside and outside, since a hidden panel must not react to
        // any of them.
        EXPECT_FALSE(isOutsideClick(false, frame, c.point)) << "hidden panel, " << c.where;
    }
}

} // namespace
} // namespace vantora
