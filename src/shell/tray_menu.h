#pragma once

#include <QKeySequence>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

namespace vantora {

// One line of the tray icon's context menu: a named command, or a separator when it has no title.
struct TrayMenuEntry {
    QString title;
    std::function<void()> trigger;
    QKeySequence shortcut;

    bool isSeparator() const { return title.isEmpty(); }
};

using TrayMenu = std::vector<TrayMenuEntry>;

// Shows `menu` as a pop-up menu of this application at `where` (screen coordinates) and returns
// once it has closed, after running the chosen entry's command.
void popUpTrayMenu(const TrayMenu& menu, QPoint where);

} // namespace vantora
