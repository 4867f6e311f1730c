#pragma once

#include <QPointF>
#include <QQuickView>
#include <QSizeF>

namespace vantora {

// The window that hosts the panel view. With a tray it floats under the tray icon: frameless,
// above other windows, never taking keyboard focus from the application in front, on every
// workspace and out of the taskbar. Without a tray it is an ordinary window titled "Vantora".
// Either way it is created hidden and keeps its view while hidden.
class PanelWindow : public QQuickView {
    Q_OBJECT

public:
    enum class Style { floating, ordinaryWindow };

    PanelWindow(Style style, QSizeF size);

    Style style() const { return style_; }
    // Floating style: shows the panel with its top-left corner at `origin`, screen coordinates.
    void showAt(QPointF origin);

signals:
    // The window system closed the window (its close button, or a window manager's close).
    void closedByWindowSystem();

protected:
    bool event(QEvent* event) override;

private:
    void maskCornersWithoutCompositor();

    Style style_;
};

} // namespace vantora
