/*
 * Renders the tray icon as a set of one-colour pixmaps, and picks a colour that contrasts with a
 * sample of the screen. Each kind of artwork, SVG or letters, is handed to tintedIcon() as a
 * drawing callback that runs once per size, so it is redrawn for each slot rather than scaled from
 * one bitmap.
 */
#include "tray_icon_image.h"

#include "views/qt/tinted_image.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <array>

namespace vantora {
namespace {

// The sizes trays ask for, from classic 16-pixel slots to high-density panels.
constexpr std::array<int, 7> kIconSizes{16, 18, 22, 24, 32, 48, 64};

// Draws the black-on-transparent artwork at every size, in `tint`.
QIcon tintedIcon(const Artwork& draw, const QColor& tint) {
    QIcon icon;
    for (const int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(tintedImage(QSizeF(size, size), 1.0, draw, tint)));
    return icon;
}

QIcon svgIcon(QSvgRenderer& renderer, const QColor& tint) {
    return tintedIcon([&renderer](QPainter& painter, const QRectF& area) { renderer.render(&painter, area); }, tint);
}

QIcon lettersIcon(const QColor& tint) {
    return tintedIcon(
        [](QPainter& painter, const QRectF& area) {
            QFont font;
            font.setBold(true);
            // Set in pixels so that the letters grow with the slot: an area 16 high gives 8, one
            // 64 high gives 35.
            font.setPixelSize(static_cast<int>(area.height() * 0.55));
            painter.setFont(font);
            painter.drawText(area, Qt::AlignCenter, QStringLiteral("VA"));
        },
        tint);
}

} // namespace

QColor tintStandingOutFrom(const QImage& area) {
    const QImage pixels = area.convertToFormat(QImage::Format_RGB32);
    double luminance = 0;
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const bool edgeRow = y == 0 || y == pixels.height() - 1;
        // The top and bottom rows are read in full, the rows between only at their two ends: a 4
        // by 3 image gives 4 + 2 + 4 = 10 samples. For an image one pixel wide, std::max keeps the
        // step at 1; a step of 0 would never end the loop.
        for (int x = 0; x < pixels.width(); x += edgeRow ? 1 : std::max(1, pixels.width() - 1)) {
            const QColor pixel = pixels.pixelColor(x, y);
            // How bright the eye finds it: green counts most, blue least.
            luminance += 0.2126 * pixel.redF() + 0.7152 * pixel.greenF() + 0.0722 * pixel.blueF();
            ++count;
        }
    }
    // An empty image leaves the count at 0 and gets the dark tint, with no division. An average of
    // exactly 0.5 counts as a light tray.
    return count > 0 && luminance / count < 0.5 ? kTintOnDarkTray : kTintOnLightTray;
}

QIcon trayIconImage(const QColor& tint, const QString& glyphResource, const QString& symbolResource) {
    if (QSvgRenderer glyph(glyphResource); glyph.isValid()) return svgIcon(glyph, tint);
    if (QSvgRenderer symbol(symbolResource); symbol.isValid()) return svgIcon(symbol, tint);
    return lettersIcon(tint);
}

} // namespace vantora
