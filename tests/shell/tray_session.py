"""The tray application on a virtual X display with a tray host, for the end-to-end tests.

Session starts Xvfb, a tray host (trayer), when asked a compositor (picom) or a D-Bus session bus,
and the built program on a fixture home; the helpers open its panel by clicking the tray icon,
wait for the screen to settle and for the program to end. `main` runs one test script's steps
and ends every process it started on the way out.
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
from fixture_home import MB  # noqa: E402
from harness import Failure, Processes, started_with_line, wait_for  # noqa: E402
from x11 import X11Client, start_xvfb  # noqa: E402

SCREEN = (1280, 800)
PANEL_SIZE = (318, 380)
PANEL_GAP = 4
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

    def start_session_bus(self):
        """A D-Bus session bus of its own, which starts the accessibility bus when asked for it;
        returns its address."""
        return started_with_line(
            lambda fd: self.processes.start(["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"],
                                            env=self.env, pass_fds=[fd], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL),
            "dbus-daemon's address")

    def start_vantora(self, home, scale=1, env_overrides=None, embedded_icon=True):
        """Starts the program on `home`; `env_overrides` adds to or overrides its environment.
        Returns its icon in the X11 tray; with `embedded_icon` false (a StatusNotifierItem host
        on the bus) returns once it has launched."""
        # No session bus by default: Qt then uses the X11 tray that trayer hosts rather than look
        # for a D-Bus one.
        env = dict(self.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), QT_QPA_PLATFORM="xcb",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.work / 'no-session-bus'}",
                   QT_SCALE_FACTOR=str(scale))
        env.update(env_overrides or {})
        self.scale = scale
        if self.stderr_file:
            self.stderr_file.close()
        self.stderr_file = open(self.stderr_path, "w")
        self.vantora = self.processes.start([str(self.binary)], env=env, stdout=subprocess.DEVNULL,
                                            stderr=self.stderr_file)
        wait_for('"[Vantora] App launched"', lambda: "[Vantora] App launched" in self.stderr())
        if not embedded_icon:
            return None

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


def stop_vantora(session):
    os.kill(session.vantora.pid, signal.SIGTERM)
    wait_for_exit(session, timeout=15)


def main(doc, tools, steps):
    """The command line of a test script, BINARY OUTPUT_FOLDER: runs `steps(session)` on a fresh
    display, then ends every process it started."""
    if len(sys.argv) != 3:
        print(doc, file=sys.stderr)
        return 2
    binary, output = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    output.mkdir(parents=True, exist_ok=True)
    try:
        missing = [tool for tool in tools if not shutil.which(tool)]
        if missing:
            raise Failure("missing tools (scripts/install-deps all installs them): " + ", ".join(missing))
        with tempfile.TemporaryDirectory(prefix="vantora-e2e-") as temp:
            session = Session(binary, output, Path(temp))
            try:
                print(f"display {session.start_display()}")
                steps(session)
            except Failure:
                if session.stderr_path.exists():
                    print("standard error of vantora:\n" + session.stderr(), file=sys.stderr)
                raise
            finally:
                session.processes.end_all()
                if session.stderr_file:
                    session.stderr_file.close()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"passed; screenshots in {output}")
    return 0
