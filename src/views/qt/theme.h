#pragma once

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace vantora {

// The palette and the panel's size for QML, so that the views name the same colours as the C++
// view logic and take the size that the shell places on screen.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor dividerColor READ dividerColor CONSTANT)
    Q_PROPERTY(QColor pillBg READ pillBg CONSTANT)
    Q_PROPERTY(QColor pillHoverBg READ pillHoverBg CONSTANT)
    Q_PROPERTY(QColor hoverRowBg READ hoverRowBg CONSTANT)
    Q_PROPERTY(QColor strokeColor READ strokeColor CONSTANT)
    Q_PROPERTY(QColor successGreen READ successGreen CONSTANT)
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    Q_PROPERTY(QSizeF panelSize READ panelSize CONSTANT)

public:
    using QObject::QObject;

    static QColor textPrimary();
    static QColor textSecondary();
    static QColor textMuted();
    static QColor dividerColor();
    static QColor pillBg();
    static QColor pillHoverBg();
    static QColor hoverRowBg();
    static QColor strokeColor();
    static QColor successGreen();
    static QColor focusRing();
    // In device-independent pixels.
    static QSizeF panelSize();
};

} // namespace vantora
