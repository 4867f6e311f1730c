/*
 * Builds a QMenu for a single showing and runs it in a nested event loop, so other events are
 * still handled while the caller waits; the menu and its actions are destroyed on return.
 */
#include "tray_menu.h"

#include <QAction>
#include <QMenu>

namespace vantora {

void popUpTrayMenu(const TrayMenu& menu, QPoint where) {
    QMenu popUp;
    // What screen readers call the menu as it opens.
    popUp.setAccessibleName(QStringLiteral("Vantora"));
    for (const TrayMenuEntry& entry : menu) {
        if (entry.isSeparator()) {
            popUp.addSeparator();
            continue;
        }
        QAction* action = popUp.addAction(entry.title);
        action->setShortcut(entry.shortcut);
        QObject::connect(action, &QAction::triggered, action, entry.trigger);
    }
    popUp.exec(where);
}

} // namespace vantora
