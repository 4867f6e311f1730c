#include "shell/outside_click.h"
#include "shell/panel_placement.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

constexpr double kScreenHeight = 1080;
const QSizeF kPanelSize{318, 380};

// A rectangle given with the origin at the bottom left of the screen, as Qt sees it.
QRectF fromBottomLeft(double minX, double minY, double maxX, double maxY) {
    return QRectF(QPointF(minX, kScreenHeight - maxY), QPointF(maxX, kScreenHeight - minY));
}

TEST(PanelPlacement, HangsFourPointsBelowTheIconAndCentredOnIt) {
    // The icon at x 1000 to 1024 and y 875 to 900, counted from the bottom, puts the panel's
    // bottom-left corner at (853, 491): it spans y 491 to 871 there.
    const QRectF icon = fromBottomLeft(1000, 875, 1024, 900);
    const QRectF expectedPanel = fromBottomLeft(853, 491, 853 + 318, 491 + 380);

    const QPointF origin = panelOrigin(icon, kPanelSize);
    EXPECT_EQ(origin, expectedPanel.topLeft());
    EXPECT_EQ(origin, QPointF(853, 209));
    const QRectF panel(origin, kPanelSize);
    EXPECT_DOUBLE_EQ(panel.top() - icon.bottom(), 4.0);
    EXPECT_DOUBLE_EQ(panel.center().x(), icon.center().x());
}

TEST(PanelPlacement, IsNotClampedToTheScreenAndCentresOnAPointWithoutSize) {
    struct Case {
        QRectF icon;
        QPointF origin;
    } cases[] = {
        {{1900, 0, 20, 24}, {1751, 28}},  // right end of a 1920 screen: the panel reaches x 2069
        {{2, 0, 20, 24}, {-147, 28}},     // left end
        {{640, 1060, 0, 0}, {481, 1064}}, // the pointer, when the icon's place is unknown
    };
    for (const auto& c : cases) EXPECT_EQ(panelOrigin(c.icon, kPanelSize), c.origin) << c.icon.x();
}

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
        EXPECT_FALSE(isOutsideClick(false, frame, c.point)) << "hidden panel, " << c.where;
    }
}

} // namespace
} // namespace vantora
