"""An X display for a test (Xvfb) and what tests ask of it: selection owners, window geometry,
the window manager's client list, clicks through XTEST (xdotool), screenshots."""

import re
import subprocess
import sys

from harness import Failure, started_with_line

# Asks the X server which window owns a selection. Run in a child process: Xlib ends the process
# it runs in when the server goes away, and a test must outlive that to clean up.
SELECTION_OWNER = """
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
print(x.XGetSelectionOwner(display, x.XInternAtom(display, sys.argv[1].encode(), 0)))
"""


def start_xvfb(processes, size, user=None):
    """Starts Xvfb on a free display of `size` (width, height); returns the display's name."""
    def start(write_fd):
        processes.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size[0]}x{size[1]}x24",
                         "-nolisten", "tcp", "-noreset"],
                        user=user, pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    return ":" + started_with_line(start, "Xvfb reporting its display number")


class X11Client:
    """The X11 tools, run against one display with `env` (and as `user`, when given)."""

    def __init__(self, env, user=None):
        self.env = env
        self.user = user

    def run(self, *argv, check=True, timeout=20):
        options = {}
        if self.user is not None:
            options.update(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[])
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout, **options)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def selection_owner(self, name):
        result = subprocess.run([sys.executable, "-c", SELECTION_OWNER, name], env=self.env, capture_output=True,
                                text=True, timeout=20)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else 0

    def window_info(self, window):
        """Absolute geometry and map state of a window, from xwininfo."""
        text = self.run("xwininfo", "-id", str(window), check=False)
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*)$", text, re.M))
        if "Width" not in fields:
            return None
        return {
            "x": int(fields["Absolute upper-left X"]),
            "y": int(fields["Absolute upper-left Y"]),
            "width": int(fields["Width"]),
            "height": int(fields["Height"]),
            "viewable": fields.get("Map State") == "IsViewable",
        }

    def windows_of_class(self, window_class):
        windows = []
        for window in self.run("xdotool", "search", "--class", window_class, check=False).split():
            info = self.window_info(window)
            if info:
                info["id"] = window
                windows.append(info)
        return windows

    def client_list(self):
        """The windows the window manager lists for taskbars and pagers: (id, class, listed)
        where `listed` is false for a window that asks to be left out of taskbars."""
        text = self.run("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        clients = []
        for window in re.findall(r"0x[0-9a-f]+", text):
            properties = self.run("xprop", "-id", window, "WM_CLASS", "_NET_WM_STATE", check=False)
            clients.append((window, properties, "_NET_WM_STATE_SKIP_TASKBAR" not in properties))
        return clients

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def move(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def screenshot(self, path):
        self.run("import", "-window", "root", str(path))
