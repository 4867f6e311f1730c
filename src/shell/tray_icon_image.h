#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace vantora {

// Near-white and near-black: the glyph keeps the soft look of a monochrome tray icon.
inline const QColor kTintOnDarkTray(242, 242, 242);
inline const QColor kTintOnLightTray(30, 30, 30);

inline const QString kMenuBarIconResource = QStringLiteral(":/vantora/MenuBarIcon.svg");
inline const QString kTrashCircleResource = QStringLiteral(":/vantora/trash.circle.svg");

// The tray icon: the monochrome "MenuBarIcon" glyph, else the "trash.circle" symbol, else the
// letters "VA"; drawn in `tint`, the way template images take the tray's own colour.
QIcon trayIconImage(const QColor& tint, const QString& glyphResource = kMenuBarIconResource,
                    const QString& symbolResource = kTrashCircleResource);

// A tint that stands out from the tray around the icon: light on a dark tray, dark on a light
// one. `area` is what the screen shows where the icon sits; its outermost pixels, which the
// glyph leaves free, are the tray's own.
QColor tintStandingOutFrom(const QImage& area);

} // namespace vantora
