#include "shell/tray_icon_image.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace vantora {
namespace {

const QColor kTint(200, 40, 90);

// Every visible pixel of the icon at `size` has the tint's colour; returns how many there are.
int tintedPixelCount(const QIcon& icon, int size) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 64) continue; // antialiased rims lose precision
            ++visible;
            EXPECT_NEAR(pixel.red(), kTint.red(), 4) << x << "," << y;
            EXPECT_NEAR(pixel.green(), kTint.green(), 4) << x << "," << y;
            EXPECT_NEAR(pixel.blue(), kTint.blue(), 4) << x << "," << y;
        }
    }
    return visible;
}

double luminance(const QColor& colour) {
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
}

QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The first artwork that can be read is drawn, and whichever it is, the tray gets a visible glyph
// in the tint at every size it asks for, never an empty or a filled square.
TEST(TrayIconImage, DrawsTheFirstReadableArtworkVisiblyInTheTint) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("missing.svg"));
    const QString broken = folder.filePath(QStringLiteral("broken.svg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg not quite");
    file.close();

    const QIcon glyph = trayIconImage(kTint, kMenuBarIconResource, missing);
    const QIcon symbol = trayIconImage(kTint, missing, kTrashCircleResource);
    const QIcon letters = trayIconImage(kTint, missing, missing);
    EXPECT_NE(pictureOf(glyph), pictureOf(symbol));
    EXPECT_NE(pictureOf(glyph), pictureOf(letters));
    EXPECT_NE(pictureOf(symbol), pictureOf(letters));

    const struct {
        const char* name;
        QIcon image;
        const QIcon& expected;
    } cases[] = {
        {"glyph and symbol", trayIconImage(kTint), glyph},
        {"broken glyph", trayIconImage(kTint, broken, kTrashCircleResource), symbol},
        {"both broken", trayIconImage(kTint, broken, broken), letters},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureOf(c.image), pictureOf(c.expected)) << c.name;

    for (const auto& [name, image] : {std::pair{"glyph", glyph}, {"symbol", symbol}, {"letters", letters}}) {
        for (const int size : {18, 22, 48}) {
            const int visible = tintedPixelCount(image, size);
            EXPECT_GT(visible, size * size / 20) << name << " at " << size;
            EXPECT_LT(visible, size * size * 2 / 3) << name << " at " << size;
        }
    }
}

TEST(TrayIconImage, TakesATintThatStandsOutFromTheTrayAroundTheIcon) {
    struct Case {
        const char* tray;
        QColor background;
    } cases[] = {{"dark", QColor(0x1e, 0x1e, 0x1e)},           {"dark grey", QColor(0x2b, 0x2b, 0x2b)},
                 {"light", QColor(0xf0, 0xf0, 0xf0)},          {"middle grey", QColor(0x9a, 0x9a, 0x9a)},
                 {"saturated blue", QColor(0x18, 0x3c, 0xa0)}, {"pure blue", QColor(0, 0, 255)},
                 {"pure yellow", QColor(255, 255, 0)}};
    for (const auto& c : cases) {
        // The last icon drawn in the opposite tint covers the middle; only the tray's pixels count.
        QImage area(24, 24, QImage::Format_RGB32);
        area.fill(c.background);
        QPainter(&area).fillRect(2, 2, 20, 20, c.background.lightnessF() < 0.5 ? Qt::black : Qt::white);

        const QColor tint = tintStandingOutFrom(area);
        EXPECT_GT(std::abs(luminance(tint) - luminance(c.background)), 0.4) << c.tray;
    }
}

} // namespace
} // namespace vantora
