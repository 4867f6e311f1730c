#!/usr/bin/env python3
"""The tray application end to end, on a virtual X display with a real tray host.

Starts Xvfb on a free display, trayer as the tray host, picom as the compositor, an xmessage
window standing in for another application, and vantora with HOME set to a fixture home in
which After Effects is installed and has caches. Then, with xdotool, as a user would:
clicks the tray icon and checks where the panel appears (and that it took neither the keyboard
focus nor notice of key presses), clicks the icon twice more to hide and show it, hovers the
After Effects row and clicks its "clear" pill, waits until the caches are empty on disk and
the panel has settled, clicks the other application and checks that the panel hid while that
application got the click, opens the tray icon's menu with a right click, chooses "Quit" and
checks for a clean exit. A second run on a home with many cache files ends the program while a
clear runs and checks that it ends promptly. Then, with the tray host at the right end of a top
bar, at the bottom, at the left, on light and dark trays and at a scale factor of 2: the icon
stands out from the tray, and the panel opens wholly on the screen, next to the icon on the side
facing the inside of the screen, with every row divider drawn. Last, a row that slides under a
still pointer after a clear (the cleared application leaves the list) takes no click.
Screenshots go to the output folder.

Usage: tray_end_to_end.py VANTORA_BINARY OUTPUT_FOLDER
Every wait is bounded; every process started here is ended on the way out.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "desktops"))
from fixture_home import MB, make_fixture_home  # noqa: E402
from harness import Failure, Processes, wait_for  # noqa: E402
from screen import luminance  # noqa: E402
from x11 import X11Client, start_xvfb  # noqa: E402

SCREEN = (1280, 800)
PANEL_SIZE = (318, 380)
PANEL_GAP = 4
AFTER_EFFECTS_BLUE = (24, 111, 247)  # the palette's "Ae" colour
PREMIERE_ORANGE = (243, 101, 64)
PHOTOSHOP_BLUE = (77, 166, 242)
TOOLS = ["Xvfb", "trayer", "picom", "xdotool", "xwininfo", "xprop", "xmessage", "import", "convert", "cp"]
REST_POINTER = ["xdotool", "mousemove", "5", "795"]  # off the panel, without clicking


class Session:
    def __init__(self, binary, output, work):
        self.binary = binary
        self.output = output
        self.work = work
        self.processes = Processes()
        self.env = None
        self.vantora = None
        self.stderr_path = work / "vantora-stderr.txt"
        self.stderr_file = None
        self.scale = 1
        self.tray_host = None

    # --- X display and helpers -------------------------------------------------------------

    def start_display(self):
        display = start_xvfb(self.processes, SCREEN)
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700)
        tools_home = self.work / "tools-home"  # so that no user's settings reach the tools
        tools_home.mkdir()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(tools_home),
            "DISPLAY": display,
            "XDG_RUNTIME_DIR": str(runtime),
            "LANG": "C.UTF-8",
        }
        self.x11 = X11Client(self.env)
        return display

    def run(self, *argv, check=True):
        return self.x11.run(*argv, check=check)

    def selection_owner(self, name):
        return self.x11.selection_owner(name)

    def vantora_windows(self):
        return self.x11.windows_of_class("vantora")

    def panel_size(self):
        """The panel's size in device pixels."""
        return PANEL_SIZE[0] * self.scale, PANEL_SIZE[1] * self.scale

    def panel_window(self):
        for window in self.vantora_windows():
            if (window["width"], window["height"]) == self.panel_size():
                return window
        return None

    def shown_panel(self):
        panel = self.panel_window()
        return panel if panel and panel["viewable"] else None

    def screenshot(self, name):
        path = self.output / name
        self.run("import", "-window", "root", str(path))
        return path

    def pixels(self, image, x, y, width, height):
        """The RGB bytes of a region of a saved screenshot, row by row."""
        raw = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                              "-depth", "8", "rgb:-"], capture_output=True, timeout=20, check=True).stdout
        if len(raw) != width * height * 3:
            raise Failure(f"unexpected crop size from {image}")
        return lambda px, py: tuple(raw[(py * width + px) * 3:(py * width + px) * 3 + 3])

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    # --- the programs -----------------------------------------------------------------------

    def start_tray_host(self, edge="top", align="right", tint="0x2b2b2b", length=("request", None), margin=200):
        """trayer as the tray host: a bar along `edge`, its icons at `align`, filled with `tint`."""
        if self.tray_host:
            self.processes.stop(self.tray_host)
            wait_for("the old tray host to go", lambda: not self.selection_owner("_NET_SYSTEM_TRAY_S0"))
        width_type, width = length
        argv = ["trayer", "--edge", edge, "--align", align, "--widthtype", width_type, "--margin", str(margin),
                "--height", "26", "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "true",
                "--alpha", "0", "--tint", tint, "--expand", "true"]  # an opaque tray of the tint's colour
        if width:
            argv += ["--width", str(width)]
        self.tray_host = self.processes.start(argv, env=self.env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        wait_for("trayer to become the system tray", lambda: self.selection_owner("_NET_SYSTEM_TRAY_S0"))

    def start_tray_host_and_compositor(self):
        self.start_tray_host()
        self.processes.start(["picom", "--backend", "xrender", "--no-fading-openclose"],
                             env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("picom to become the compositor", lambda: self.selection_owner("_NET_WM_CM_S0"))

    def start_other_application(self):
        """An xmessage window whose only button, 160 × 40 along its bottom, ends it with status 7:
        proof that it got a click."""
        process = self.processes.start(
            ["xmessage", "-geometry", "+120+560", "-buttons", "clicked:7", "-xrm", "*font: fixed",
                         "-xrm", "*clicked.width: 160", "-xrm", "*clicked.height: 40",
                         "another application"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def button():
            for window in self.run("xdotool", "search", "--class", "Xmessage", check=False).split():
                info = self.x11.window_info(window)
                if info and info["viewable"]:
                    return dict(info, id=window)
            return None

        window = wait_for("the xmessage window", button)
        return process, window

    def start_vantora(self, home, scale=1):
        # No session bus: Qt then uses the X11 tray that trayer hosts rather than look for a D-Bus one.
        env = dict(self.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), QT_QPA_PLATFORM="xcb",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.work / 'no-session-bus'}",
                   QT_SCALE_FACTOR=str(scale))
        self.scale = scale
        if self.stderr_file:
            self.stderr_file.close()
        self.stderr_file = open(self.stderr_path, "w")
        self.vantora = self.processes.start([str(self.binary)], env=env, stdout=subprocess.DEVNULL,
                                            stderr=self.stderr_file)
        wait_for('"[Vantora] App launched"', lambda: "[Vantora] App launched" in self.stderr())

        def icon():
            for window in self.vantora_windows():
                if window["viewable"] and window["width"] <= 64 and window["height"] <= 64:
                    return window
            return None

        found = wait_for("the tray icon", icon)
        time.sleep(1.5)  # the icon takes the tray's contrast once it is placed
        return found

    def stderr(self):
        return self.stderr_path.read_text()

    def check_vantora_alive(self):
        if self.vantora.poll() is not None:
            raise Failure(f"vantora ended early with status {self.vantora.returncode}:\n{self.stderr()}")


def folder_contents(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def find_row(session, shot, panel, tag_colour):
    """The vertical centre of the row with this colour tag: the tag shows at the row's left
    margin, where the size bar (in the same colours) continues to the right."""
    width, height = session.panel_size()
    pixel = session.pixels(shot, panel["x"], panel["y"], width, height)

    def tagged(x, y):
        return all(abs(a - b) <= 40 for a, b in zip(pixel(x, y), tag_colour))

    rows = [y for y in range(height) if tagged(20, y) and not tagged(40, y)]
    if not rows:
        return None
    return (rows[0] + rows[-1]) // 2


def find_clear_pill(session, before, after, panel, row_y):
    """The centre of what hovering the row drew between its name and its size: the "clear" pill."""
    width, band = 130, 16
    left, top = panel["x"] + 95, panel["y"] + row_y - band // 2
    old = session.pixels(before, left, top, width, band)
    new = session.pixels(after, left, top, width, band)
    changed = [(x, y) for y in range(band) for x in range(width)
               if sum(abs(a - b) for a, b in zip(old(x, y), new(x, y))) > 90]
    if len(changed) < 10:
        return None
    xs = [x for x, _ in changed]
    ys = [y for _, y in changed]
    return left + (min(xs) + max(xs)) // 2, top + (min(ys) + max(ys)) // 2


def settled_screenshot(session, name, timeout=15.0, calm=1.0):
    """A screenshot taken once the screen has not changed for `calm` seconds (animations,
    spinners and the refresh after a clear done)."""
    def picture():
        path = session.work / "latest.png"
        session.run("import", "-window", "root", str(path))
        pixels = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True,
                                timeout=20, check=True).stdout
        return path, pixels

    path, pixels = picture()
    quiet_since = time.monotonic()
    deadline = quiet_since + timeout
    while time.monotonic() - quiet_since < calm:
        if time.monotonic() > deadline:
            raise Failure(f"the screen did not settle for {name}")
        time.sleep(0.25)
        path, latest = picture()
        if latest != pixels:
            pixels, quiet_since = latest, time.monotonic()
    return Path(shutil.copy(path, session.output / name))


def run(binary, output):
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        raise Failure("missing tools (scripts/install-deps all installs them): " + ", ".join(missing))
    with tempfile.TemporaryDirectory(prefix="vantora-e2e-") as temp:
        work = Path(temp)
        session = Session(binary, output, work)
        try:
            display = session.start_display()
            print(f"display {display}")
            session.start_tray_host_and_compositor()
            clear_hide_and_quit(session, work / "home")
            quit_while_clearing(session, work / "heavy-home")
            panel_at_every_tray_edge(session, work / "three-apps-home")
            click_after_the_list_moved(session, work / "moving-list-home")
        except Failure:
            if session.stderr_path.exists():
                print("standard error of vantora:\n" + session.stderr(), file=sys.stderr)
            raise
        finally:
            session.processes.end_all()
            if session.stderr_file:
                session.stderr_file.close()


def open_panel(session, icon, edge="top"):
    """Left click on the tray icon: the panel opens wholly on the screen, 4 points from the icon
    on the side facing the inside of the screen, centred on it where it fits."""
    session.click(icon["x"] + icon["width"] // 2, icon["y"] + icon["height"] // 2)
    panel = wait_for("the panel to appear", session.shown_panel)
    width, height = session.panel_size()
    gap, slack = PANEL_GAP * session.scale, session.scale  # rounding to whole points
    left, top, right, bottom = panel["x"], panel["y"], panel["x"] + width, panel["y"] + height
    if left < 0 or top < 0 or right > SCREEN[0] or bottom > SCREEN[1]:
        raise Failure(f"panel at {left},{top} to {right},{bottom} is not wholly on the {SCREEN} screen")
    distance = {"top": top - (icon["y"] + icon["height"]), "bottom": icon["y"] - bottom,
                "left": left - (icon["x"] + icon["width"]), "right": icon["x"] - right}[edge]
    if abs(distance - gap) > slack:
        raise Failure(f"panel at {left},{top} lies {distance} pixels from the icon, not {gap}, on its {edge} side")
    # Centred on the icon along the tray, unless that would cross the screen's edge.
    if edge in ("top", "bottom"):
        offset, low, high, span = (left + right) / 2 - (icon["x"] + icon["width"] / 2), left, right, SCREEN[0]
    else:
        offset, low, high, span = (top + bottom) / 2 - (icon["y"] + icon["height"] / 2), top, bottom, SCREEN[1]
    if abs(offset) > slack and low != 0 and high != span:
        raise Failure(f"panel at {left},{top} is {offset} pixels off the icon's centre and touches no screen edge")
    return panel


def hover_row(session, panel, panel_shot, hover_shot, tag_colour=AFTER_EFFECTS_BLUE):
    """Waits for the row with this colour tag, hovers it and returns where its "clear" pill is."""
    session.run(*REST_POINTER)
    state = {}

    def row_listed():
        state["shot"] = settled_screenshot(session, panel_shot)
        state["row"] = find_row(session, state["shot"], panel, tag_colour)
        return state["row"] is not None

    wait_for("the row", row_listed, timeout=30, interval=0.5)
    # Over the row's size, away from the tooltip of its name.
    session.run("xdotool", "mousemove", str(panel["x"] + 280), str(panel["y"] + state["row"]))
    pill = find_clear_pill(session, state["shot"], settled_screenshot(session, hover_shot), panel, state["row"])
    if not pill:
        raise Failure("hovering the row showed no clear pill")
    return pill


def wait_for_exit(session, timeout):
    """Waits for vantora to end; checks it ended cleanly and left no process of its session behind."""
    try:
        status = session.vantora.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"vantora did not quit within {timeout} s")
    errors = session.stderr()
    if status != 0 or "[Vantora] App terminating" not in errors:
        raise Failure(f"vantora ended with status {status}; standard error:\n{errors}")
    strays = processes_in_session(session.vantora.pid)
    if strays:
        raise Failure(f"vantora left processes behind: {strays}")


def processes_in_session(session_id):
    members = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        if int(fields[3]) == session_id:  # the fields after the name: state, ppid, pgrp, session
            members.append(int(entry.name))
    return members


def clear_hide_and_quit(session, home):
    cache_folders = make_fixture_home(home)
    other, other_window = session.start_other_application()
    # The other application has the keyboard; opening the panel must not take it away.
    session.run("xdotool", "windowfocus", "--sync", other_window["id"])
    icon = session.start_vantora(home)
    print(f"tray icon at {icon['x']},{icon['y']} size {icon['width']}x{icon['height']}")

    panel = open_panel(session, icon)
    print(f"panel at {panel['x']},{panel['y']}")
    focus = session.run("xdotool", "getwindowfocus").strip()
    if focus != other_window["id"]:
        raise Failure(f"opening the panel moved the keyboard focus to {focus}")
    hints = session.run("xprop", "-id", panel["id"], "_NET_WM_STATE", "_NET_WM_DESKTOP", "WM_HINTS")
    if "_NET_WM_STATE_STICKY" not in hints or "4294967295" not in hints:
        raise Failure(f"the panel is not on every workspace: {hints}")
    if "Client accepts input or input focus: False" not in hints:
        raise Failure(f"the panel would take the keyboard focus under a window manager: {hints}")
    session.run("xdotool", "key", "Escape", "a", "Tab")
    if not session.shown_panel():
        raise Failure("a key press hid the panel")

    # A second click on the icon hides the panel, a third shows it again.
    session.click(icon["x"] + icon["width"] // 2, icon["y"] + icon["height"] // 2)
    wait_for("the tray icon to hide the panel", lambda: not session.shown_panel())
    panel = open_panel(session, icon)

    pill = hover_row(session, panel, "e2e-panel.png", "e2e-hover.png")
    print(f"clear pill at {pill}")
    crop = f"{PANEL_SIZE[0] + 80}x{PANEL_SIZE[1] + panel['y'] - icon['y'] + 40}+{panel['x'] - 40}+{max(icon['y'] - 10, 0)}"
    session.run("convert", str(session.output / "e2e-hover.png"), "-crop", crop, "+repage",
                str(session.output / "e2e-readme-panel.png"))

    # Clicking it empties the caches; their folders stay and the link's target is untouched.
    session.click(*pill)
    wait_for("the After Effects caches to be emptied",
             lambda: all(folder_contents(folder) == [] for folder in cache_folders), timeout=30)
    for folder in cache_folders:
        if not folder.is_dir():
            raise Failure(f"{folder} was removed; only its contents should go")
    if (home / "Documents/project.aep").stat().st_size != 7 * MB:
        raise Failure("a file outside the caches changed")
    session.run(*REST_POINTER)
    settled_screenshot(session, "e2e-cleared.png", calm=1.5)  # past the refresh tick after the clear
    session.check_vantora_alive()

    # A click in another application hides the panel, and that application gets the click.
    session.click(other_window["x"] + other_window["width"] // 2, other_window["y"] + other_window["height"] - 25)
    wait_for("the panel to hide", lambda: not session.shown_panel())
    try:
        status = other.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the other application did not receive the click")
    if status != 7:
        raise Failure(f"xmessage ended with status {status}, not by its button")

    # Right click: the menu with "Check for Updates...", a separator and "Quit"; choose "Quit".
    session.click(icon["x"] + icon["width"] // 2, icon["y"] + icon["height"] // 2, button=3)

    def menu():
        for window in session.vantora_windows():
            if window["viewable"] and window["width"] > 64 and (window["width"], window["height"]) != PANEL_SIZE:
                return window
        return None

    menu_window = wait_for("the context menu", menu)
    session.screenshot("e2e-menu.png")
    if session.shown_panel():
        raise Failure("the right click showed the panel")
    session.click(menu_window["x"] + menu_window["width"] // 2, menu_window["y"] + menu_window["height"] - 12)
    wait_for_exit(session, timeout=15)
    print("quit from the menu; standard error of vantora:\n" + session.stderr())


def make_heavy_fixture_home(home):
    """After Effects with 2^17 cache entries (hard links to 1024 small files, made by cp), in
    128 folders: enough that clearing them takes a while. Returns the folders."""
    (home / "Applications/Adobe After Effects 2025").mkdir(parents=True)
    cache = home / "Library/Caches/Adobe/After Effects"
    seed = cache / "d0"
    seed.mkdir(parents=True)
    for index in range(1024):
        (seed / f"f{index}").write_bytes(b"x" * 512)
    folders = [seed]
    while len(folders) < 128:
        copies = [cache / f"d{len(folders) + offset}" for offset in range(len(folders))]
        for source, copy in zip(list(folders), copies):
            subprocess.run(["cp", "-al", str(source), str(copy)], check=True, timeout=60)
        folders += copies
    return folders


def quit_while_clearing(session, home):
    """Quitting while a clear runs ends the program: the clear stops where it is. How soon is the
    model tests' matter (they hold a clear at a phase and quit); here only a hang fails."""
    folders = make_heavy_fixture_home(home)
    icon = session.start_vantora(home)
    panel = open_panel(session, icon)
    pill = hover_row(session, panel, "e2e-heavy-panel.png", "e2e-heavy-hover.png")
    changed_at = {folder: folder.stat().st_mtime_ns for folder in folders}
    session.click(*pill)
    # Removing a file touches its folder: the first touched folder means the clear is removing.
    wait_for("the clear to start removing files",
             lambda: any(folder.stat().st_mtime_ns != mtime for folder, mtime in changed_at.items()),
             timeout=30, interval=0.01)
    asked = time.monotonic()
    os.kill(session.vantora.pid, signal.SIGTERM)
    wait_for_exit(session, timeout=15)
    took = time.monotonic() - asked
    left = sum(1 for folder in folders for _ in folder.iterdir())
    print(f"quit during the clear took {took:.2f} s; {left} of {len(folders) * 1024} entries left")
    if left == 0:
        raise Failure("the clear finished before the quit: no proof that quitting cut it short")


# name, the tray host's edge and icon alignment, the tray's colour, the scale factor
TRAY_PLACEMENTS = [
    ("top-right-dark", "top", "right", "0x1e1e1e", 1),
    ("bottom-light", "bottom", "center", "0xf0f0f0", 1),
    ("left", "left", "center", "0x2b2b2b", 1),
    ("top-right-scale-2", "top", "right", "0x1e1e1e", 2),
]


def make_three_application_home(home):
    """After Effects and Photoshop installed, Premiere Pro not (it is listed for its caches), each
    with one cache folder; no shared caches. Returns the cache folders by short name."""
    folders = {"Ae": home / "Library/Caches/Adobe/After Effects", "Pr": home / "Library/Caches/Adobe/Premiere Pro",
               "Ps": home / "Library/Caches/Adobe/Photoshop"}
    for name in ("Adobe After Effects 2025", "Adobe Photoshop 2025"):
        (home / "Applications" / name).mkdir(parents=True)
    for short_name, size in (("Ae", 30 * MB), ("Pr", 20 * MB), ("Ps", 10 * MB)):
        path = folders[short_name] / "25.0/cache.bin"
        path.parent.mkdir(parents=True)
        with open(path, "wb") as file:
            file.truncate(size)
    return folders


def icon_contrast(session, shot, icon):
    """How far the icon's pixels stand out from the tray at its corner, in parts of the grey range."""
    pixel = session.pixels(shot, icon["x"], icon["y"], icon["width"], icon["height"])
    tray = luminance(pixel(0, 0))
    return max(abs(luminance(pixel(x, y)) - tray) for y in range(icon["height"]) for x in range(icon["width"]))


def divider_rows(session, shot, panel):
    """The panel's hairlines in its upper part (the header's and the rows'): pixel rows lighter
    than the rows two above and two below, alike at three places across the panel."""
    width, height = session.panel_size()
    pixel = session.pixels(shot, panel["x"], panel["y"], width, height)
    columns = [x * session.scale for x in (40, 160, 280)]
    found = []
    for y in range(2, int(height * 0.7)):
        levels = [luminance(pixel(x, y)) for x in columns]
        if max(levels) - min(levels) > 0.02:
            continue
        if all(luminance(pixel(x, y)) > max(luminance(pixel(x, y - 2)), luminance(pixel(x, y + 2))) + 0.03
               for x in columns):
            found.append(y)
    return found


def stop_vantora(session):
    os.kill(session.vantora.pid, signal.SIGTERM)
    wait_for_exit(session, timeout=15)


def panel_at_every_tray_edge(session, home):
    """For each tray placement: the icon stands out, the panel opens next to it wholly on the
    screen, and the header's divider and both row dividers are drawn."""
    make_three_application_home(home)
    for name, edge, align, tint, scale in TRAY_PLACEMENTS:
        session.start_tray_host(edge, align, tint, length=("percent", 100), margin=0)
        icon = session.start_vantora(home, scale)
        contrast = icon_contrast(session, session.screenshot(f"e2e-{name}-icon.png"), icon)
        print(f"{name}: tray icon at {icon['x']},{icon['y']}, {contrast:.0%} of the grey range from the tray")
        if contrast < 0.4:
            raise Failure(f"{name}: the tray icon barely stands out from the tray ({contrast:.0%})")
        panel = open_panel(session, icon, edge)
        print(f"{name}: panel at {panel['x']},{panel['y']}")
        session.run(*REST_POINTER)
        state = {}

        def three_dividers():
            state["shot"] = settled_screenshot(session, f"e2e-{name}.png")
            state["rows"] = divider_rows(session, state["shot"], panel)
            return len(state["rows"]) == 3

        try:
            wait_for(f"the header's and two rows' dividers ({name})", three_dividers, timeout=30, interval=0.5)
        except Failure:
            raise Failure(f"{name}: dividers found at {state.get('rows')} in {state.get('shot')}")
        stop_vantora(session)


def click_after_the_list_moved(session, home):
    """Clearing Premiere Pro, which is not installed, drops its row at the next scan, so that
    Photoshop's row slides under the still pointer: a click there clears nothing."""
    folders = make_three_application_home(home)
    session.start_tray_host()
    icon = session.start_vantora(home)
    panel = open_panel(session, icon)
    pill = hover_row(session, panel, "e2e-moving-list-panel.png", "e2e-moving-list-hover.png", PREMIERE_ORANGE)
    session.run("xdotool", "mousemove", str(pill[0]), str(pill[1]))
    session.run("xdotool", "click", "1")
    wait_for("Premiere Pro's caches to be emptied", lambda: folder_contents(folders["Pr"]) == [], timeout=30)
    row_y = pill[1] - panel["y"]

    def photoshop_moved_up():
        shot = settled_screenshot(session, "e2e-list-moved.png")
        found = find_row(session, shot, panel, PHOTOSHOP_BLUE)
        return found is not None and abs(found - row_y) <= 3

    wait_for("Photoshop's row to slide under the pointer", photoshop_moved_up, timeout=30, interval=0.5)
    session.run("xdotool", "click", "1")  # where the pointer rests
    time.sleep(3)
    if folder_contents(folders["Ps"]) != ["25.0", "25.0/cache.bin"]:
        raise Failure("a click on the row that slid under the pointer cleared Photoshop's caches")
    if folder_contents(folders["Ae"]) != ["25.0", "25.0/cache.bin"]:
        raise Failure("After Effects' caches changed")
    session.run("xdotool", "mousemove_relative", "--", "1", "0")
    settled_screenshot(session, "e2e-list-moved-pointer-moved.png")
    stop_vantora(session)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    binary, output = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    output.mkdir(parents=True, exist_ok=True)
    try:
        run(binary, output)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"passed; screenshots in {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
