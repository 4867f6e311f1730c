#include "shell/tray_icon_image.h"

#include <QImage>
#include <gtest/gtest.h>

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

TEST(TrayIconImage, FallsBackFromTheGlyphToTheSymbolToTheLetters) {
    const QString missing = QStringLiteral(":/vantora/no-such-image.svg");
    struct Case {
        QString glyph;
        QString symbol;
        TrayIconArtwork artwork;
    } cases[] = {
        {kMenuBarIconResource, kTrashCircleResource, TrayIconArtwork::menuBarIcon},
        {missing, kTrashCircleResource, TrayIconArtwork::trashCircleSymbol},
        {missing, missing, TrayIconArtwork::letters},
    };
    for (const auto& c : cases) {
        const TrayIconImage image = trayIconImage(kTint, c.glyph, c.symbol);
        EXPECT_EQ(image.artwork, c.artwork);
        for (const int size : {18, 22, 48}) {
            const int visible = tintedPixelCount(image.icon, size);
            // Drawn, but a glyph, not a filled square.
            EXPECT_GT(visible, size * size / 20) << static_cast<int>(c.artwork) << " at " << size;
            EXPECT_LT(visible, size * size * 2 / 3) << static_cast<int>(c.artwork) << " at " << size;
        }
    }
}

} // namespace
} // namespace vantora
