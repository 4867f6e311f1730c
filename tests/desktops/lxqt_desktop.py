"""LXQt's panel (StatusNotifierItem host) in its stock layout along the bottom, under openbox."""

import re

from xvfb_desktop import PanelDesktop, XvfbDesktop

STOCK_CONFIGURATION = "/usr/share/lxqt/panel.conf"


class LxqtDesktop(PanelDesktop):
    name = "lxqt"
    tools = XvfbDesktop.tools + ["openbox", "lxqt-panel"]
    edge = "bottom"
    window_manager = ["openbox"]
    panel_command = ["lxqt-panel"]
    panel_class = "lxqt-panel"

    def start(self):
        super().start()
        # The panel finds its stock configuration only with /usr/share among the config folders.
        self.env.update(XDG_CONFIG_DIRS="/etc/xdg:/usr/share", XDG_CURRENT_DESKTOP="LXQt")
        self.write_panel_configuration()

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
