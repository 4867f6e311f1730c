"""The XFCE panel (its systray plugin hosts StatusNotifierItems and XEmbed icons) under xfwm4,
as one dark bar at the top or at the bottom of the screen."""

from harness import wait_for
from xvfb_desktop import PanelDesktop, XvfbDesktop

BAR_SIZE = 28
# The stock top bar's task list and tray at its right end; not its clock, whose minutes would
# change the bar between two screenshots, nor its menus, which need a full XFCE install, nor the
# pager, which the tray would push aside as it grows. Its position is filled in per variant.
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
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""


class XfceDesktop(PanelDesktop):
    tools = XvfbDesktop.tools + ["xfwm4", "xfce4-panel"]
    window_manager = ["xfwm4", "--compositor=off"]
    panel_command = ["xfce4-panel"]
    panel_class = "xfce4-panel"
    position = None  # the panel's xfconf position

    def start(self):
        self.env["XDG_CURRENT_DESKTOP"] = "XFCE"
        channel = self.home / ".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
        channel.parent.mkdir(parents=True, exist_ok=True)
        channel.write_text(PANEL_CHANNEL.format(position=self.position, size=BAR_SIZE))
        self.give(self.home / ".config")
        super().start()

    def start_tray_host(self):
        super().start_tray_host()
        wait_for("the XFCE systray", self.tray_selection_owned, timeout=15)


class XfceTopDesktop(XfceDesktop):
    name = "xfce-top"
    edge = "top"
    position = "p=6;x=0;y=0"


class XfceBottomDesktop(XfceDesktop):
    name = "xfce-bottom"
    edge = "bottom"
    position = "p=8;x=0;y=0"
