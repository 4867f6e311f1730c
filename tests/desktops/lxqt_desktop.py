"""LXQt's panel (StatusNotifierItem host) in its stock layout along the bottom, under openbox."""

import re

import sni
from harness import Failure, wait_for
from screen import Rect
from xvfb_desktop import XvfbDesktop

STOCK_CONFIGURATION = "/usr/share/lxqt/panel.conf"


class LxqtDesktop(XvfbDesktop):
    name = "lxqt"
    tools = XvfbDesktop.tools + ["openbox", "lxqt-panel"]
    edge = "bottom"
    window_manager = ["openbox"]

    def start(self):
        super().start()
        # The panel finds its stock configuration only with /usr/share among the config folders.
        self.env.update(XDG_CONFIG_DIRS="/etc/xdg:/usr/share", XDG_CURRENT_DESKTOP="LXQt")
        self.write_panel_configuration()
        self.panel = None

    def write_panel_configuration(self):
        """The stock panel without its clock, whose minutes would change the bar between two
        screenshots."""
        stock = open(STOCK_CONFIGURATION).read()
        plugins = re.search(r"^plugins=(.*)$", stock, re.M).group(1).split(",")
        configuration = stock.replace(",".join(plugins), ",".join(p for p in plugins if p != "worldclock"))
        folder = self.home / ".config/lxqt"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "panel.conf").write_text(configuration)
        self.give(self.home / ".config")

    def panel_window(self):
        for info in self.x11.windows_of_class("lxqt-panel"):
            if info["viewable"] and info["width"] > 600:
                return Rect(info["x"], info["y"], info["width"], info["height"])
        return None

    def start_tray_host(self):
        self.panel = self.launch("lxqt-panel", ["lxqt-panel"])
        wait_for("the LXQt panel", self.panel_window, timeout=20)
        self.wait_for_bus_name(sni.WATCHER[0])

    def stop_tray_host(self):
        self.stop_process(self.panel)
        self.panel = None
        wait_for("the LXQt panel to go", lambda: not self.panel_window())

    def bar(self):
        bar = self.panel_window()
        if not bar:
            raise Failure("the LXQt panel is not on the screen")
        return bar

    def menu_labels(self):
        return sni.menu_labels(self)
