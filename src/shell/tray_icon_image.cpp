#include "tray_icon_image.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <functional>

namespace vantora {
namespace {

// The sizes trays ask for, from classic 16-pixel slots to high-density panels.
constexpr std::array<int, 7> kIconSizes{16, 18, 22, 24, 32, 48, 64};

using Drawing = std::function<void(QPainter&, const QRectF&)>;

// Draws the black-on-transparent artwork at every size, then paints its opaque parts in `tint`.
QIcon tintedIcon(const Drawing& draw, const QColor& tint) {
    QIcon icon;
    for (const int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(0, 0, size, size));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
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
        for (int x = 0; x < pixels.width(); x += edgeRow ? 1 : std::max(1, pixels.width() - 1)) {
            const QColor pixel = pixels.pixelColor(x, y);
            // How bright the eye finds it: green counts most, blue least.
            luminance += 0.2126 * pixel.redF() + 0.7152 * pixel.greenF() + 0.0722 * pixel.blueF();
            ++count;
        }
    }
    return count > 0 && luminance / count < 0.5 ? kTintOnDarkTray : kTintOnLightTray;
}

TrayIconImage trayIconImage(const QColor& tint, const QString& glyphResource, const QString& symbolResource) {
    if (QSvgRenderer glyph(glyphResource); glyph.isValid()) return {svgIcon(glyph, tint), TrayIconArtwork::menuBarIcon};
    if (QSvgRenderer symbol(symbolResource); symbol.isValid())
        return {svgIcon(symbol, tint), TrayIconArtwork::trashCircleSymbol};
    return {lettersIcon(tint), TrayIconArtwork::letters};
}

} // namespace vantora
