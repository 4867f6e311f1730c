#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

struct _XDisplay;

namespace vantora {

// Reports every left or right mouse-down on the X11 display, whichever application receives it,
// without grabbing the pointer, so that application still gets its click. It listens for
// XInput 2 raw button events on the root window, over an X connection of its own.
class MouseDownMonitor : public QObject {
    Q_OBJECT

public:
    // None when the application does not run on X11 or the server lacks XInput 2.2.
    static std::unique_ptr<MouseDownMonitor> install(std::function<void()> onMouseDown);
    ~MouseDownMonitor() override;

    // Reports the mouse-downs the X server has seen up to now, before their turn in the event
    // loop: what comes over another connection (a tray host's call on D-Bus) may overtake them.
    void catchUp();

private:
    MouseDownMonitor(_XDisplay* display, int inputOpcode, std::function<void()> onMouseDown);
    void readEvents();

    _XDisplay* display_;
    int inputOpcode_;
    std::function<void()> onMouseDown_;
    QSocketNotifier notifier_;
};

} // namespace vantora
