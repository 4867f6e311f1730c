"""The XFCE panel (its systray plugin hosts StatusNotifierItems and XEmbed icons) under xfwm4,
as one dark bar at the top or at the bottom of the screen."""

import sni
from harness import Failure, wait_for
from screen import Rect
from xvfb_desktop import XvfbDesktop

BAR_SIZE = 28
# The stock top bar's task list, pager and tray; not its clock, whose minutes would change the bar
# between two screenshots, nor its menus, which need a full XFCE install. Its position is filled
# in per variant.
PANEL_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="true"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="{position}"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="pager"/>
    <property name="plugin-4" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""


class XfceDesktop(XvfbDesktop):
    tools = XvfbDesktop.tools + ["xfwm4", "xfce4-panel"]
    window_manager = ["xfwm4", "--compositor=off"]
    position = None  # the panel's xfconf position

    def start(self):
        self.env["XDG_CURRENT_DESKTOP"] = "XFCE"
        channel = self.home / ".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
        channel.parent.mkdir(parents=True, exist_ok=True)
        channel.write_text(PANEL_CHANNEL.format(position=self.position, size=BAR_SIZE))
        self.give(self.home / ".config")
        super().start()
        self.panel = None

    def panel_window(self):
        for info in self.x11.windows_of_class("xfce4-panel"):
            if info["viewable"] and info["width"] > 600:
                return Rect(info["x"], info["y"], info["width"], info["height"])
        return None

    def start_tray_host(self):
        self.panel = self.launch("xfce4-panel", ["xfce4-panel"])
        wait_for("the XFCE panel", self.panel_window, timeout=20)
        wait_for("the XFCE systray", self.tray_selection_owned, timeout=15)
        self.wait_for_bus_name(sni.WATCHER[0])

    def stop_tray_host(self):
        self.stop_process(self.panel)
        self.panel = None
        wait_for("the XFCE panel to go", lambda: not self.panel_window())

    def bar(self):
        bar = self.panel_window()
        if not bar:
            raise Failure("the XFCE panel is not on the screen")
        return bar

    def menu_labels(self):
        return sni.menu_labels(self)


class XfceTopDesktop(XfceDesktop):
    name = "xfce-top"
    edge = "top"
    position = "p=6;x=0;y=0"


class XfceBottomDesktop(XfceDesktop):
    name = "xfce-bottom"
    edge = "bottom"
    position = "p=8;x=0;y=0"
