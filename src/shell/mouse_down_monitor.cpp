#include "mouse_down_monitor.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <array>

namespace vantora {
namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// Selects (or, with `listen` false, deselects) raw button presses of all master pointers.
void selectRawPresses(Display* display, bool listen) {
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    if (listen) XISetMask(bits.data(), XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

} // namespace

std::unique_ptr<MouseDownMonitor> MouseDownMonitor::install(std::function<void()> onMouseDown) {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return nullptr;
    // A connection of our own, to the display the application uses, so that its event stream
    // stays untouched.
    Display* display = XOpenDisplay(DisplayString(x11->display()));
    if (!display) return nullptr;
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 2; // from 2.1 on, raw events arrive while another client grabs the pointer
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<MouseDownMonitor>(new MouseDownMonitor(display, opcode, std::move(onMouseDown)));
}

MouseDownMonitor::MouseDownMonitor(Display* display, int inputOpcode, std::function<void()> onMouseDown)
    : display_(display), inputOpcode_(inputOpcode), onMouseDown_(std::move(onMouseDown)),
      notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &MouseDownMonitor::readEvents);
    selectRawPresses(display_, true);
}

MouseDownMonitor::~MouseDownMonitor() {
    notifier_.setEnabled(false);
    selectRawPresses(display_, false);
    XCloseDisplay(display_);
}

void MouseDownMonitor::catchUp() {
    // The round trip's answer comes after every event the server sent before it.
    XSync(display_, False);
    readEvents();
}

void MouseDownMonitor::readEvents() {
    // Xlib may already have queued events while answering a request, so drain its queue too.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != inputOpcode_ || !XGetEventData(display_, &cookie))
            continue;
        bool isClick = false;
        if (cookie.evtype == XI_RawButtonPress) {
            const int button = static_cast<const XIRawEvent*>(cookie.data)->detail;
            isClick = button == kLeftButton || button == kRightButton;
        }
        XFreeEventData(display_, &cookie);
        if (isClick) onMouseDown_();
    }
}

} // namespace vantora
