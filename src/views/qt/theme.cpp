/*
 * Each colour getter converts the palette constant of the same name on every call and holds no
 * state. QML reads these CONSTANT properties without a change signal, so a value that varied at
 * run time would not reach views already bound to it.
 */
#include "views/qt/theme.h"

#include "views/qt/qt_colour.h"

namespace vantora {

QColor Theme::textPrimary() {
    return toQColor(palette::textPrimary);
}
QColor Theme::textSecondary() {
    return toQColor(palette::textSecondary);
}
QColor Theme::textMuted() {
    return toQColor(palette::textMuted);
}
QColor Theme::dividerColor() {
    return toQColor(palette::dividerColor);
}
QColor Theme::pillBg() {
    return toQColor(palette::pillBg);
}
QColor Theme::pillHoverBg() {
    return toQColor(palette::pillHoverBg);
}
QColor Theme::hoverRowBg() {
    return toQColor(palette::hoverRowBg);
}
QColor Theme::strokeColor() {
    return toQColor(palette::strokeColor);
}
QColor Theme::successGreen() {
    return toQColor(palette::successGreen);
}
QColor Theme::focusRing() {
    return toQColor(palette::focusRing);
}
QSizeF Theme::panelSize() {
    return {318, 380};
}

} // namespace vantora
