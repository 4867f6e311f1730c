/*
 * Copies the current application font and replaces only its families, so size and weight carry
 * over.
 */
#include "views/qt/panel_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace vantora {

void usePanelFont() {
    if (!QFontDatabase::hasFamily(kPanelFontFamily)) return;
    QFont font = QGuiApplication::font();
    font.setFamilies({kPanelFontFamily});
    QGuiApplication::setFont(font);
}

} // namespace vantora
