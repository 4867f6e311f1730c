#include "tray_icon_image.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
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

TrayIconImage trayIconImage(const QColor& tint, const QString& glyphResource, const QString& symbolResource) {
    if (QSvgRenderer glyph(glyphResource); glyph.isValid()) return {svgIcon(glyph, tint), TrayIconArtwork::menuBarIcon};
    if (QSvgRenderer symbol(symbolResource); symbol.isValid())
        return {svgIcon(symbol, tint), TrayIconArtwork::trashCircleSymbol};
    return {lettersIcon(tint), TrayIconArtwork::letters};
}

} // namespace vantora
