"""What the matrix asks of every desktop. Each desktop module brings one up headless, as a user
runs it, and drives it through its own input path; the checks (checks.py) use only this."""

from screen import Image, Rect
from session import UserSession

SCREEN = (1280, 800)
# Behind every window: light and plain, so that the dark panel stands out wherever it opens.
DESKTOP_COLOUR = "#b4c6d8"


class Desktop(UserSession):
    """A desktop session. Subclasses set `name` and `edge` (the screen edge of the bar that holds
    the tray) and implement the methods below that raise NotImplementedError."""

    name = None
    tools = []  # the programs the session runs
    edge = "top"
    # Whether a click on the empty desktop reaches any application at all (GNOME tells none).
    tells_of_desktop_clicks = True
    # Whether the tray opens an item's menu on a left click (GNOME's AppIndicator extension):
    # there the panel opens from the menu's first entry, and a left click on the icon leaves the
    # menu open.
    menu_on_left_click = False

    def start(self):
        """The session up to, and without, its tray host."""
        raise NotImplementedError

    def start_tray_host(self):
        raise NotImplementedError

    def stop_tray_host(self):
        raise NotImplementedError

    def bar(self):
        """The rectangle of the bar that holds the tray, once its host runs."""
        raise NotImplementedError

    def take_screenshot(self, path):
        raise NotImplementedError

    def click(self, x, y, button=1):
        raise NotImplementedError

    def start_other_applications(self):
        """Starts the other applications a user clicks into: {label: Rect of its window}."""
        raise NotImplementedError

    def task_list_entries(self, pid):
        """Descriptions of what the desktop lists for the windows of process `pid` in its task
        lists (taskbar, window list, overview, alt-tab); empty when it lists none."""
        raise NotImplementedError

    # How far above a menu's bottom edge its last entry, and below its top edge its first one,
    # can be clicked.
    last_menu_entry_offset = 12
    first_menu_entry_offset = 12

    def icon_hint(self, pid):
        """Where the tray host says the icon of process `pid` is, on hosts that say (a Rect)."""
        return None

    def menu_labels(self):
        """The entries of the menu the tray item exports, on hosts that read one; None elsewhere."""
        return None

    def program_environment(self):
        """The environment the desktop gives the programs it starts."""
        return dict(self.env)

    def empty_desktop_point(self):
        """A point on the desktop with no window on it and away from the tray."""
        return 700, SCREEN[1] - 60

    def screenshot(self, path):
        """A screenshot, taken by the session's user, read into memory and kept at `path`."""
        scratch = self.scratch_file("screenshot.png")
        scratch.unlink(missing_ok=True)
        self.take_screenshot(scratch)
        self.keep(scratch, path)
        return Image(path)

    def describe(self):
        return {"bar": str(self.bar()), "edge": self.edge}


def screen_rect():
    return Rect(0, 0, *SCREEN)
