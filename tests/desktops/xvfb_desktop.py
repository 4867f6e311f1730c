"""The common ground of the X11 desktops: Xvfb with a plain root window, a window manager,
xmessage standing in for another application, XTEST clicks and the window manager's client list."""

import sni
from desktop import DESKTOP_COLOUR, SCREEN, Desktop
from harness import Failure, wait_for
from screen import Rect
from x11 import X11Client, start_xvfb


class XvfbDesktop(Desktop):
    window_manager = None  # argv
    tools = ["Xvfb", "xsetroot", "xdotool", "xprop", "xwininfo", "xmessage", "import"]

    def start(self):
        self.env["DISPLAY"] = start_xvfb(self.processes, SCREEN, user=self.user)
        self.env["XDG_SESSION_TYPE"] = "x11"
        self.x11 = X11Client(self.env, self.user)
        self.x11.run("xsetroot", "-solid", DESKTOP_COLOUR)
        self.launch("window-manager", self.window_manager)
        wait_for(f"{self.window_manager[0]} to manage the screen", lambda: self.x11.selection_owner("WM_S0"))

    def take_screenshot(self, path):
        self.x11.screenshot(path)

    def click(self, x, y, button=1):
        self.x11.click(x, y, button)

    def start_other_applications(self):
        """An xmessage window along the bottom left, clear of the tray and the panel."""
        self.launch("xmessage", ["xmessage", "-geometry", "360x200+60+470", "-xrm", "*font: fixed",
                                "another application"])

        def window():
            for info in self.x11.windows_of_class("Xmessage"):
                if info["viewable"] and info["width"] > 100:
                    return Rect(info["x"], info["y"], info["width"], info["height"])
            return None

        return {"an X11 application": wait_for("the xmessage window", window)}

    def task_list_entries(self, pid):
        entries = []
        for window, properties, listed in self.x11.client_list():
            owner = self.x11.run("xprop", "-id", window, "_NET_WM_PID", check=False)
            if owner.strip().endswith(f"= {pid}") and listed:
                entries.append(f"X11 window {window} in _NET_CLIENT_LIST without skip-taskbar "
                               f"({' '.join(properties.split())})")
        return entries

    def tray_selection_owned(self):
        return self.x11.selection_owner("_NET_SYSTEM_TRAY_S0")

    def wait_until_tray_gone(self):
        wait_for("the old tray host to go", lambda: not self.tray_selection_owned())

    def stop_process(self, process):
        if process is not None and process in self.processes.started:
            self.processes.stop(process)


class PanelDesktop(XvfbDesktop):
    """An X11 desktop whose tray is a plugin of its panel program, a StatusNotifierItem host."""

    panel_command = None  # argv
    panel_class = None  # the panel's X11 window class
    panel = None  # its process, while it runs

    def panel_window(self):
        for info in self.x11.windows_of_class(self.panel_class):
            if info["viewable"] and info["width"] > 600:
                return Rect(info["x"], info["y"], info["width"], info["height"])
        return None

    def start_tray_host(self):
        self.panel = self.launch(self.panel_command[0], self.panel_command)
        wait_for(f"the {self.name} panel", self.panel_window, timeout=20)
        self.wait_for_bus_name(sni.WATCHER[0])

    def stop_tray_host(self):
        self.stop_process(self.panel)
        self.panel = None
        wait_for(f"the {self.name} panel to go", lambda: not self.panel_window())

    def bar(self):
        bar = self.panel_window()
        if not bar:
            raise Failure(f"the {self.name} panel is not on the screen")
        return bar

    def menu_labels(self):
        return sni.menu_labels(self)
