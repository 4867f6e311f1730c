"""The common ground of the X11 desktops: Xvfb with a plain root window, a window manager,
xmessage standing in for another application, XTEST clicks and the window manager's client list."""

from desktop import DESKTOP_COLOUR, SCREEN, Desktop
from harness import wait_for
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
