"""sway (wlroots) headless with waybar as the bar: its `tray` module is the StatusNotifierItem
host, its `wlr/taskbar` module the task list. wayvnc gives the seat a pointer, which swaymsg
moves and clicks; grim takes the screenshots; XWayland runs the X11 application."""

import json
import re
import time
from pathlib import Path

import sni
from desktop import DESKTOP_COLOUR, SCREEN, Desktop
from harness import wait_for
from screen import Rect

BAR_HEIGHT = 30
# waybar's stock colours, opaque: the dark grey bar most sway users see.
BAR_STYLE = """
* { font-family: sans-serif; font-size: 13px; min-height: 0; }
window#waybar { background-color: #2b303b; color: #ffffff; }
#tray { padding: 0 10px; }
"""


class SwayDesktop(Desktop):
    name = "sway"
    edge = "top"
    tools = ["sway", "swaymsg", "swaybg", "waybar", "grim", "wayvnc", "foot", "Xwayland", "xmessage", "xwininfo",
             "xdotool"]

    def start(self):
        config = self.work / "sway.config"
        config.write_text(f"""
output HEADLESS-1 mode {SCREEN[0]}x{SCREEN[1]} position 0 0 bg {DESKTOP_COLOUR} solid_color
default_border none
default_floating_border none
focus_follows_mouse no
seat * hide_cursor 400
xwayland force
for_window [app_id="foot"] floating enable, resize set 360 200, move position 60 470
for_window [class="Xmessage"] floating enable, move position 460 560
""")
        self.env.update(XDG_CURRENT_DESKTOP="sway", XDG_SESSION_TYPE="wayland", XDG_SESSION_DESKTOP="sway")
        sway_env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                        WLR_HEADLESS_OUTPUTS="1")
        self.launch("sway", ["sway", "-c", str(config)], env=sway_env)
        runtime = Path(self.env["XDG_RUNTIME_DIR"])
        self.env["SWAYSOCK"] = str(wait_for("sway's IPC socket", lambda: next(runtime.glob("sway-ipc.*.sock"), None),
                                            timeout=20))
        self.env["WAYLAND_DISPLAY"] = wait_for("sway's Wayland socket",
                                               lambda: next((p.name for p in runtime.glob("wayland-*")
                                                             if not p.name.endswith(".lock")), None))
        self.env["DISPLAY"] = wait_for("XWayland", self.xwayland_display, timeout=20)
        wait_for("sway to answer", lambda: self.run("swaymsg", "-t", "get_version", check=False), timeout=10)
        self.bar_process = None
        # A pointer for the headless seat: wayvnc creates a virtual one.
        self.launch("wayvnc", ["wayvnc", "--unix-socket", str(runtime / "vnc.socket")])
        wait_for("wayvnc's virtual pointer", self.has_pointer, timeout=15, interval=0.25)
        self.waybar_config = self.work / "waybar"
        self.waybar_config.mkdir()
        (self.waybar_config / "config").write_text(json.dumps({
            "layer": "top", "position": "top", "height": BAR_HEIGHT,
            "modules-left": ["wlr/taskbar"], "modules-right": ["tray"],
            "wlr/taskbar": {"format": "{title}", "tooltip": False},
            "tray": {"icon-size": 20, "spacing": 8},
        }))
        (self.waybar_config / "style.css").write_text(BAR_STYLE)
        self.give(self.work / "waybar")

    def xwayland_display(self):
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    argv = (entry / "cmdline").read_bytes().split(b"\0")
                    if entry.stat().st_uid == self.user.pw_uid and argv[0].endswith(b"Xwayland"):
                        return next((arg.decode() for arg in argv[1:] if re.fullmatch(rb":\d+", arg)), None)
                except OSError:
                    pass
        return None

    def has_pointer(self):
        inputs = json.loads(self.run("swaymsg", "-r", "-t", "get_inputs", check=False) or "[]")
        return any(device.get("type") == "pointer" for device in inputs)

    def start_tray_host(self):
        self.bar_process = self.launch("waybar", ["waybar", "-c", str(self.waybar_config / "config"),
                                                 "-s", str(self.waybar_config / "style.css")])
        self.wait_for_bus_name(sni.WATCHER[0])
        wait_for("waybar's bar", lambda: self.layer_surfaces(), timeout=15)
        time.sleep(1)

    def layer_surfaces(self):
        """Whether the bar's layer surface has taken its exclusive zone at the top."""
        outputs = json.loads(self.run("swaymsg", "-r", "-t", "get_workspaces", check=False) or "[]")
        return any(workspace["rect"]["y"] >= BAR_HEIGHT for workspace in outputs if workspace.get("visible"))

    def stop_tray_host(self):
        if self.bar_process in self.processes.started:
            self.processes.stop(self.bar_process)
        self.bar_process = None
        wait_for("waybar to go", lambda: not self.layer_surfaces())

    def bar(self):
        return Rect(0, 0, SCREEN[0], BAR_HEIGHT)

    def take_screenshot(self, path):
        self.run("grim", str(path))

    def click(self, x, y, button=1):
        name = {1: "button1", 2: "button2", 3: "button3"}[button]
        self.run("swaymsg", "seat", "seat0", "cursor", "set", str(x), str(y))
        self.run("swaymsg", "seat", "seat0", "cursor", "press", name)
        self.run("swaymsg", "seat", "seat0", "cursor", "release", name)

    def start_other_applications(self):
        """foot (native Wayland) and xmessage (X11, through XWayland), floating at the bottom left."""
        self.launch("foot", ["foot", "--override", "colors.background=303030", "sleep", "86400"])
        self.launch("xmessage", ["xmessage", "-xrm", "*font: fixed", "-geometry", "300x160", "another application"])

        def window(criterion):
            def find():
                for node in self.tree_nodes():
                    if criterion(node) and node["rect"]["width"] > 100:
                        rect = node["rect"]
                        return Rect(rect["x"], rect["y"], rect["width"], rect["height"])
                return None
            return find

        foot = wait_for("the foot window", window(lambda node: node.get("app_id") == "foot"), timeout=15)
        xmessage = wait_for("the xmessage window",
                            window(lambda node: (node.get("window_properties") or {}).get("class") == "Xmessage"),
                            timeout=15)
        time.sleep(0.5)  # past the floating windows' move
        return {"a Wayland application": foot, "an X11 application": xmessage}

    def tree_nodes(self):
        tree = json.loads(self.run("swaymsg", "-r", "-t", "get_tree"))
        pending, nodes = [tree], []
        while pending:
            node = pending.pop()
            nodes.append(node)
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
        return nodes

    def task_list_entries(self, pid):
        # waybar's task list shows every window sway manages (its foreign-toplevel list).
        return [f"a window sway manages: {node.get('app_id') or (node.get('window_properties') or {}).get('class')}"
                f" \"{node.get('name')}\" {node['rect']['width']}x{node['rect']['height']}"
                for node in self.tree_nodes() if node.get("pid") == pid]

    def menu_labels(self):
        return sni.menu_labels(self)
