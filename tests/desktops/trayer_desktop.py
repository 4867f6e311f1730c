"""trayer, an XEmbed tray host, as a dark bar along the top under openbox: the one host that
tells its icons where they are."""

from harness import wait_for
from screen import Rect
from xvfb_desktop import XvfbDesktop

BAR_HEIGHT = 26


class TrayerDesktop(XvfbDesktop):
    name = "trayer"
    tools = XvfbDesktop.tools + ["openbox", "trayer"]
    edge = "top"
    window_manager = ["openbox"]

    def start(self):
        super().start()
        self.tray_host = None

    def start_tray_host(self):
        self.tray_host = self.launch("trayer", [
            "trayer", "--edge", "top", "--align", "right", "--widthtype", "percent", "--width", "100",
            "--height", str(BAR_HEIGHT), "--SetDockType", "true", "--SetPartialStrut", "true",
            "--transparent", "true", "--alpha", "0", "--tint", "0x1e1e1e", "--expand", "true"])
        wait_for("trayer to become the system tray", self.tray_selection_owned)

    def stop_tray_host(self):
        self.stop_process(self.tray_host)
        self.tray_host = None
        self.wait_until_tray_gone()

    def bar(self):
        return Rect(0, 0, 1280, BAR_HEIGHT)
