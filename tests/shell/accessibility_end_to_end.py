#!/usr/bin/env python3
"""The panel as a screen reader and a keyboard use it, end to end.

Starts Xvfb, trayer as the tray host, a D-Bus session bus (which starts the accessibility bus)
and vantora with accessibility on, on a fixture home with After Effects, Premiere Pro and
Photoshop caches. Then, through AT-SPI as a screen reader's tools see the panel: the panel is
named; every control is found by role and name and lists its Press action once; the row pills,
hidden with the pointer away, are reported as not showing and not focusable; pressing "clear
Photoshop" through its accessible action, the pointer parked away from the panel, clears
Photoshop's caches alone and is announced; the header's total and the result line read as text.
Then with the keyboard, as xdotool types: a click inside the panel gives it the keyboard, Tab
reaches "clear After Effects", Return clears those caches alone, Escape closes the panel. Then
"clear all" pressed through its accessible action empties the rest, after which it is reported
insensitive. Before the panel first opens, the tray icon's menu shows on the accessibility bus
named Vantora, with its items named, and the arrow keys move through them.

Last, with a StatusNotifierItem host played on the session bus: an activation of the item that
no mouse button started (a tray's keyboard, an assistive tool) gives the panel the keyboard, so
that Tab reaches a control at once; one that follows a click leaves the keyboard where it was.

Usage: accessibility_end_to_end.py VANTORA_BINARY OUTPUT_FOLDER
Needs the distribution's Python, which has pyatspi (python3-pyatspi).
"""

import os
import sys
import time

from tray_session import (REST_POINTER, Failure, folder_contents, main, make_three_application_home,
                          open_panel, settled_screenshot, stop_vantora, wait_for)

TOOLS = ["Xvfb", "trayer", "dbus-daemon", "xdotool", "xwininfo", "import", "convert"]
UNTOUCHED = ["25.0", "25.0/cache.bin"]
TRAY_MENU = [("menu item", "Check for Updates..."), ("separator", ""), ("menu item", "Quit")]
# What the host needs of the watcher's interface: the items register with it.
WATCHER_INTERFACE = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>"""


class Accessibility:
    """The AT-SPI tree of the running program and the events it sends, through pyatspi."""

    def __init__(self, pyatspi, application_name):
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.GError = GLib.GError
        self.context = GLib.MainContext.default()
        self.application_name = application_name
        self.events = []
        pyatspi.Registry.registerEventListener(self.events.append, "object:state-changed")

    def pump(self):
        """Delivers the events that arrived meanwhile."""
        while self.context.pending():
            self.context.iteration(False)

    def application(self):
        self.pump()
        for application in self.pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == self.application_name:
                return application
        return None

    def nodes(self, root):
        """`root` and everything below it, depth first; what goes away meanwhile is left out."""
        found = [root]
        try:
            children = list(root)
        except (self.GError, ValueError):  # pyatspi counts the children of a node gone as -1
            return found
        for child in children:
            if child is not None:
                found.extend(self.nodes(child))
        return found

    def controls(self):
        """(role name, name) of every node of the program, mapped to the node."""
        application = self.application()
        if application is None:
            return {}
        found = {}
        for node in self.nodes(application)[1:]:
            try:
                found[(node.getRoleName(), node.name)] = node
            except self.GError:
                pass  # gone meanwhile
        return found

    def find(self, role, name, timeout=30.0):
        try:
            return wait_for(f"the {role} {name!r} on the accessibility bus",
                            lambda: self.controls().get((role, name)), timeout=timeout, interval=0.25)
        except Failure as failure:
            listed = "\n".join(f"  {role}: {name!r}" for role, name in self.controls())
            applications = [application.name for application in self.pyatspi.Registry.getDesktop(0) if application]
            raise Failure(f"{failure}; applications {applications}, of ours:\n{listed}")

    def has(self, node, state):
        return node.getState().contains(state)

    def action_names(self, node):
        action = node.queryAction()
        return [action.getName(index) for index in range(action.nActions)]

    def press(self, node):
        names = self.action_names(node)
        if "Press" not in names:
            raise Failure(f"{node.name!r} has no Press action: {names}")
        if not node.queryAction().doAction(names.index("Press")):
            raise Failure(f"the Press action of {node.name!r} failed")

    def focused_button(self):
        for (role, name), node in self.controls().items():
            if role == "push button" and self.has(node, self.pyatspi.STATE_FOCUSED):
                return name
        return None

    def is_showing(self, node):
        """Whether `node` is on screen; a node gone meanwhile is not."""
        try:
            return self.has(node, self.pyatspi.STATE_SHOWING)
        except self.GError:
            return False

    def shown_since_cleared(self, role):
        """The last node of `role` reported as newly showing since the events were cleared."""
        self.pump()
        shown = [event.source for event in self.events if event.type == "object:state-changed:showing"
                 and event.detail1 == 1 and event.source is not None and event.source.getRoleName() == role]
        return shown[-1] if shown else None

    def focused_since_cleared(self):
        """The name of the last node reported as taking the focus since the events were cleared."""
        self.pump()
        focused = [event.source.name for event in self.events if event.type == "object:state-changed:focused"
                   and event.detail1 == 1 and event.source is not None]
        return focused[-1] if focused else None


class StatusNotifierHost:
    """A tray host that shows StatusNotifierItems, played on the session bus at `address`: it
    owns the watcher's name, takes the items' registrations (answered as `a11y` pumps the main
    context) and activates an item as a host does on a click or a key."""

    def __init__(self, address):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.items = []
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_INTERFACE).interfaces[0]
        self.bus.register_object("/StatusNotifierWatcher", interface, self._called, None, None)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)), None, 0, 5000, None)

    def _called(self, connection, sender, path, interface, method, parameters, invocation):
        # An item registers by its bus name, or by its object path on the caller's connection.
        service = parameters.unpack()[0]
        self.items.append(sender if service.startswith("/") else service)
        invocation.return_value(None)

    def activate(self, service):
        """Activate(0, 0): the point of a host that has none to tell."""
        self.bus.call_sync(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                           self.GLib.Variant("(ii)", (0, 0)), None, 0, 5000, None)


def connect_to_bus(session, address):
    """pyatspi, talking to the bus the program uses. Imported only now: it reads the bus address
    from the environment as it is loaded."""
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["DISPLAY"] = session.env["DISPLAY"]
    try:
        import pyatspi
    except ImportError:
        raise Failure(f"pyatspi is missing from {sys.executable} (scripts/install-deps all installs python3-pyatspi)")
    return Accessibility(pyatspi, "Vantora")


def check_controls(a11y, states):
    """Every control by role and name, each button with one Press action; the row pills, hidden
    with the pointer away, neither showing nor focusable but still pressable."""
    frame = a11y.find("frame", "Vantora")
    if not a11y.has(frame, states.STATE_SHOWING):
        raise Failure("the panel named Vantora is not reported as showing")
    for role, name in [("label", "60.0 MB cached"), ("list item", "After Effects, 30.0 mb"),
                       ("list item", "Premiere Pro, 20.0 mb"), ("list item", "Photoshop, 10.0 mb")]:
        a11y.find(role, name)
    shown = ["refresh", "clear all", "quit"]
    hidden = ["clear After Effects", "clear Premiere Pro", "clear Photoshop"]
    for name in shown + hidden:
        button = a11y.find("push button", name)
        actions = a11y.action_names(button)
        if actions.count("Press") != 1:
            raise Failure(f"{name!r} lists its Press action {actions.count('Press')} times: {actions}")
        showing = a11y.has(button, states.STATE_SHOWING)
        print(f"{name!r}: showing {showing}, sensitive {a11y.has(button, states.STATE_SENSITIVE)}, actions {actions}")
        if name in shown and not showing:
            raise Failure(f"{name!r} is on screen but reported as not showing")
        if name in hidden and (showing or a11y.has(button, states.STATE_FOCUSABLE) or "SetFocus" in actions):
            raise Failure(f"the hidden pill {name!r} is reported as showing or focusable")
        if not a11y.has(button, states.STATE_SENSITIVE):
            raise Failure(f"{name!r} is reported insensitive while it can be pressed")


def check_the_tray_menu(session, a11y, icon):
    """A right click on the tray icon opens its menu, on the accessibility bus as a popup menu named
    Vantora with named items; Down moves the keyboard through them and Escape closes it."""
    a11y.events.clear()
    session.click(icon["x"] + icon["width"] // 2, icon["y"] + icon["height"] // 2, button=3)
    menu = wait_for("the tray menu to show on the accessibility bus", lambda: a11y.shown_since_cleared("popup menu"))
    if menu.name != "Vantora":
        raise Failure(f"the tray menu is named {menu.name!r}, not 'Vantora'")
    items = [(item.getRoleName(), item.name) for item in menu]
    if items != TRAY_MENU:
        raise Failure(f"the tray menu holds {items}, not {TRAY_MENU}")
    for name in ("Check for Updates...", "Quit"):
        session.run("xdotool", "key", "Down")
        wait_for(f"Down to move the focus to {name!r}", lambda: a11y.focused_since_cleared() == name)
    session.run("xdotool", "key", "Escape")
    wait_for("Escape to close the tray menu", lambda: not a11y.is_showing(menu))


def clear_through_the_accessible_action(session, a11y, states, folders):
    """The pointer parked away from the panel, the Press action of "clear Photoshop" clears
    Photoshop's caches alone; the end is announced and the figures read as text."""
    session.run(*REST_POINTER)
    a11y.events.clear()
    a11y.press(a11y.find("push button", "clear Photoshop"))
    wait_for("Photoshop's caches to be emptied", lambda: folder_contents(folders["Ps"]) == [], timeout=30)
    for key in ("Ae", "Pr"):
        if folder_contents(folders[key]) != UNTOUCHED:
            raise Failure(f"clearing Photoshop changed the caches of {key}")

    result = "Removed 10.0 MB \u00b7 1 file\nVerified 0 B remaining"
    # Labels are read by their names (Qt 6.4 gives Qt Quick texts an empty text interface).
    a11y.find("label", result)
    a11y.find("label", "50.0 MB cached")

    def announced():
        a11y.pump()
        return any(event.type == "object:state-changed:showing" and event.detail1 == 1 and event.source is not None
                   and event.source.name == result and event.source.getRoleName() == "notification"
                   for event in a11y.events)

    try:
        wait_for("a notification of the result to show", announced)
    except Failure as failure:
        seen = [(event.type, event.detail1, event.source.getRoleName() if event.source else None) for event in a11y.events]
        raise Failure(f"{failure}; state changes seen: {seen}")
    print("the result was announced by a notification")


def clear_with_the_keyboard(session, a11y, states, panel, folders):
    """A click inside the panel gives it the keyboard; Tab reaches "clear After Effects", Return
    clears those caches alone, Escape closes the panel."""
    session.click(panel["x"] + 120, panel["y"] + 30)  # on the header's total, which does nothing
    session.run(*REST_POINTER)
    for _ in range(12):
        session.run("xdotool", "key", "Tab")
        if wait_for_focus(a11y) == "clear After Effects":
            break
    else:
        raise Failure(f"Tab never reached the After Effects pill; focus is on {a11y.focused_button()!r}")
    pill = a11y.find("push button", "clear After Effects")
    if not a11y.has(pill, states.STATE_SHOWING):
        raise Failure("the pill with the keyboard focus is reported as not showing")
    settled_screenshot(session, "a11y-keyboard-focus.png")
    session.run("xdotool", "key", "Return")
    wait_for("After Effects' caches to be emptied", lambda: folder_contents(folders["Ae"]) == [], timeout=30)
    if folder_contents(folders["Pr"]) != UNTOUCHED:
        raise Failure("Return on the After Effects pill changed Premiere Pro's caches")
    session.run("xdotool", "key", "Escape")
    wait_for("Escape to close the panel", lambda: not session.shown_panel())


def wait_for_focus(a11y):
    """The button with the keyboard focus once a key press has had its effect."""
    time.sleep(0.3)
    return a11y.focused_button()


def clear_all_then_insensitive(session, a11y, states, icon, folders):
    """"clear all" through its accessible action empties the rest; then, with nothing cached, it is
    dimmed and reported insensitive."""
    open_panel(session, icon)
    session.run(*REST_POINTER)
    clear_all = a11y.find("push button", "clear all")
    a11y.press(clear_all)
    wait_for("Premiere Pro's caches to be emptied", lambda: folder_contents(folders["Pr"]) == [], timeout=30)
    a11y.find("label", "0 B cached")
    wait_for('"clear all" to be reported insensitive',
             lambda: not a11y.has(a11y.find("push button", "clear all"), states.STATE_SENSITIVE))
    if a11y.has(a11y.find("push button", "clear all"), states.STATE_ENABLED):
        raise Failure('the dimmed "clear all" is reported enabled')
    settled_screenshot(session, "a11y-nothing-left.png")


def open_from_the_keyboard(session, a11y, address, home, environment):
    """An activation of the StatusNotifierItem that no mouse button started gives the panel the
    keyboard: it holds the X input focus, and Tab moves the focus to one of its controls; Escape
    closes it. An activation right after a mouse-down leaves the keyboard where it was."""
    host = StatusNotifierHost(address)
    session.start_vantora(home, env_overrides=environment, embedded_icon=False)
    item = wait_for("the item to register with the watcher", lambda: a11y.pump() or host.items[-1:])[0]
    session.run(*REST_POINTER)

    host.activate(item)
    panel = wait_for("the panel to open", session.shown_panel)
    wait_for("the panel to hold the keyboard", lambda: keyboard_window(session) == panel["id"])
    session.run("xdotool", "key", "Tab")
    focused = wait_for("Tab to move the focus to a control of the panel", a11y.focused_button)
    print(f"opened without a click, the panel has the keyboard; Tab focused {focused!r}")
    session.run("xdotool", "key", "Escape")
    wait_for("Escape to close the panel", lambda: not session.shown_panel())

    before = keyboard_window(session)
    session.click(640, 500)  # on the empty screen
    host.activate(item)
    panel = wait_for("the panel to open", session.shown_panel)
    time.sleep(0.5)
    if keyboard_window(session) == panel["id"]:
        raise Failure("the panel opened by a click took the keyboard")
    print(f"opened by a click, the keyboard stayed with window {before}")
    stop_vantora(session)


def keyboard_window(session):
    """The X window that has the input focus."""
    return session.run("xdotool", "getwindowfocus", check=False).strip()


def screen_reader_and_keyboard(session):
    session.start_tray_host()
    address = session.start_session_bus()
    # Listening before the program starts: Qt asks the accessibility bus which events are listened
    # to as it connects, and sends only those.
    a11y = connect_to_bus(session, address)
    folders = make_three_application_home(session.work / "home")
    environment = {"DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    icon = session.start_vantora(session.work / "home", env_overrides=environment)
    states = a11y.pyatspi
    check_the_tray_menu(session, a11y, icon)
    panel = open_panel(session, icon)
    session.run(*REST_POINTER)
    a11y.find("push button", "refresh")  # the first scan is done
    check_controls(a11y, states)
    clear_through_the_accessible_action(session, a11y, states, folders)
    clear_with_the_keyboard(session, a11y, states, panel, folders)
    clear_all_then_insensitive(session, a11y, states, icon, folders)
    stop_vantora(session)
    open_from_the_keyboard(session, a11y, address, session.work / "home", environment)


if __name__ == "__main__":
    sys.exit(main(__doc__, TOOLS, screen_reader_and_keyboard))
