"""GNOME Shell 43 (mutter) headless on Wayland, with the AppIndicator extension as the
StatusNotifierItem host. It needs a system bus: a private one, so that the machine's own is
left alone. The shell runs in its unsafe mode, which lets the test ask it over D-Bus (Eval)
where things are, what its window lists hold, take screenshots (org.gnome.Shell.Screenshot), and
drive a virtual pointer of the seat, the very device mutter's RemoteDesktop API creates.
XWayland starts on demand for the X11 application."""

import ast
import json
import time
from pathlib import Path

import sni
from desktop import DESKTOP_COLOUR, SCREEN, Desktop
from harness import Failure, wait_for
from screen import Rect

EXTENSION = "ubuntu-appindicators@ubuntu.com"
SYSTEM_BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
"""
SETTINGS = [
    ("org.gnome.shell", "enabled-extensions", "[]"),
    ("org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"),
    ("org.gnome.desktop.interface", "enable-hot-corners", "false"),
    ("org.gnome.desktop.interface", "enable-animations", "false"),
    ("org.gnome.desktop.notifications", "show-banners", "false"),
    ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
    ("org.gnome.desktop.background", "picture-uri", "''"),
    ("org.gnome.desktop.background", "picture-uri-dark", "''"),
    ("org.gnome.desktop.background", "picture-options", "'none'"),
    ("org.gnome.desktop.background", "color-shading-type", "'solid'"),
    ("org.gnome.desktop.background", "primary-color", f"'{DESKTOP_COLOUR}'"),
]
POINTER = ("(globalThis.vantoraTestPointer ??= imports.gi.Clutter.get_default_backend().get_default_seat()"
           ".create_virtual_device(imports.gi.Clutter.InputDeviceType.POINTER_DEVICE))")


class GnomeDesktop(Desktop):
    name = "gnome"
    edge = "top"
    tells_of_desktop_clicks = False
    menu_on_left_click = True
    tools = ["gnome-shell", "gnome-extensions", "gsettings", "dbus-daemon", "foot", "xmessage"]
    last_menu_entry_offset = 20
    first_menu_entry_offset = 24

    def start(self):
        socket = Path(self.env["XDG_RUNTIME_DIR"]) / "system_bus_socket"
        configuration = self.work / "system-bus.conf"
        configuration.write_text(SYSTEM_BUS_CONFIGURATION.format(socket=socket))
        self.launch("system-bus", ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={configuration}"])
        wait_for("the private system bus", socket.exists)
        self.env.update(DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={socket}", XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_DESKTOP="gnome")
        for schema, key, value in SETTINGS:
            self.run("gsettings", "set", schema, key, value)
        self.launch("gnome-shell", ["gnome-shell", "--headless", "--virtual-monitor", f"{SCREEN[0]}x{SCREEN[1]}",
                                   "--wayland", "--unsafe-mode"])
        wait_for("GNOME Shell to answer", lambda: self.eval_js("!Main.layoutManager._startingUp", check=False),
                 timeout=60, interval=0.5)
        # The shell opens its overview at start; a user's first click closes it.
        self.eval_js("Main.overview.hide(), true")
        wait_for("the overview to close",
                 lambda: self.eval_js("!Main.overview.visible && !Main.overview.animationInProgress"), timeout=10)
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"):
            value = self.eval_js(f"imports.gi.GLib.getenv('{name}')")
            if value:
                self.env[name] = value
        if "WAYLAND_DISPLAY" not in self.env:
            raise Failure("GNOME Shell names no Wayland display")
        self.move_pointer(SCREEN[0] // 2, SCREEN[1] // 2)

    def eval_js(self, code, check=True):
        """Runs JavaScript in the shell and returns its result, decoded from JSON."""
        answer = self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                          "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", code, check=check, timeout=30)
        answer = answer.strip()
        if not answer.startswith("(true, "):
            if check:
                raise Failure(f"GNOME Shell did not evaluate {code}: {answer}")
            return None
        # gdbus prints (true, '<JSON>'), the JSON as a quoted GVariant string: a Python literal too.
        text = ast.literal_eval(answer[len("(true, "):-1])
        return json.loads(text) if text else None

    def move_pointer(self, x, y):
        self.eval_js(f"{POINTER}.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), {x}, {y}), true")

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        time.sleep(0.1)
        for state in ("PRESSED", "RELEASED"):
            self.eval_js(f"{POINTER}.notify_button(imports.gi.GLib.get_monotonic_time(), {button}, "
                         f"imports.gi.Clutter.ButtonState.{state}), true")
            time.sleep(0.05)

    def start_tray_host(self):
        self.run("gnome-extensions", "enable", EXTENSION)
        self.wait_for_bus_name(sni.WATCHER[0])

    def stop_tray_host(self):
        self.run("gnome-extensions", "disable", EXTENSION)
        wait_for("the AppIndicator extension to go",
                 lambda: "false" in self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                             "--object-path", "/org/freedesktop/DBus", "--method",
                                             "org.freedesktop.DBus.NameHasOwner", sni.WATCHER[0], check=False))

    def bar(self):
        x, y, width, height = self.eval_js(
            "(([x, y]) => [x, y, Main.panel.width, Main.panel.height])(Main.panel.get_transformed_position())")
        return Rect(int(x), int(y), int(width), int(height))

    def take_screenshot(self, path):
        self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                 "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot", "false",
                 "false", str(path), timeout=30)

    def icon_hint(self, pid):
        """The AppIndicator extension's button for the (one) item on the top bar."""
        found = self.eval_js(
            "Object.entries(Main.panel.statusArea).filter(([key, actor]) => key.startsWith('appindicator')"
            " && actor.visible).map(([key, actor]) => [...actor.get_transformed_position(),"
            " ...actor.get_transformed_size()])", check=False)
        # A button not laid out yet has no position (NaN, null in JSON).
        placed = [entry for entry in found or [] if None not in entry and entry[2] > 0]
        if not placed:
            return None
        x, y, width, height = placed[0]
        return Rect(int(x), int(y), int(width), int(height))

    def start_other_applications(self):
        """foot (native Wayland; the shell places it) and xmessage (X11 through XWayland, placed
        where it asks) at the bottom left."""
        self.launch("foot", ["foot", "--override", "colors.background=303030", "--window-size-pixels=360x200",
                            "sleep", "86400"])
        self.launch("xmessage", ["xmessage", "-xrm", "*font: fixed", "-geometry", "300x160+460+560",
                                "another application"])
        return {"a Wayland application": wait_for("the foot window", lambda: self.window_rect("foot"), timeout=20),
                "an X11 application": wait_for("the xmessage window", lambda: self.window_rect("Xmessage"),
                                               timeout=20)}

    def window_rect(self, wm_class):
        found = self.eval_js(
            f"global.display.list_all_windows().filter(w => w.get_wm_class() === '{wm_class}'"
            " && w.showing_on_its_workspace() && w.get_frame_rect().width > 0)"
            ".map(w => {{ const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height]; }})", check=False)
        return Rect(*found[0]) if found else None

    def task_list_entries(self, pid):
        # The overview, the dash and alt-tab all leave out skip-taskbar windows; override-redirect
        # ones are no windows to the shell's lists at all.
        windows = self.eval_js(
            f"global.display.list_all_windows().filter(w => w.get_pid() === {pid}).map(w => ["
            " w.get_title(), w.get_wm_class(), w.skip_taskbar, w.is_override_redirect()])")
        return [f"a window the shell lists (overview, dash, alt-tab): \"{title}\" ({wm_class})"
                for title, wm_class, skip_taskbar, override_redirect in windows
                if not (skip_taskbar or override_redirect)]

    def menu_labels(self):
        return sni.menu_labels(self)
