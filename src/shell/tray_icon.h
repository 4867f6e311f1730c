#pragma once

#include "shell/panel_placement.h"

#include <QIcon>
#include <QObject>
#include <optional>

namespace vantora {

// The application's icon in the desktop's tray, whichever protocol carries it. A left click
// emits `activated`; the context menu is the icon's own business.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QIcon icon() const = 0;
    virtual QString toolTip() const = 0;

signals:
    // A left click; `clicked` is where, when the tray tells: the icon's frame, or the point.
    void activated(std::optional<PanelAnchor> clicked);
};

} // namespace vantora
