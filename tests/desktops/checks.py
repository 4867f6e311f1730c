"""The checks of the desktop matrix, the same on every desktop: what a user does with the tray
icon and sees on the screen. Everything is read from screenshots and from what the desktop
itself reports, never from the program's own account of what it did."""

import signal
import subprocess
import time

from harness import Failure, resident_megabytes, wait_for
from desktop import SCREEN
from screen import Rect, changed_regions, contrast_against, is_plain, surrounding_colour

PANEL_SIZE = (318, 380)
PANEL_GAP = 4
# The drawn icon is measured, not a window: its centre may lie a pixel off its slot's.
CENTRE_SLACK = 2
# How far a window's frame and shadow reach beyond the rectangle the desktop reports for it.
DECORATION = 16
ENOUGH_CONTRAST = 0.4  # in parts of the grey range
MEMORY_LIMIT_MB = 70

PASS, FAIL, NOT_RUN, NOT_APPLICABLE = "pass", "FAIL", "not run", "n/a"
CHECKS = [
    "icon stands out from the bar",
    "click opens the panel next to the icon",
    "no task-list entry",
    "second icon click closes",
    "click on the desktop closes",
    "click in another application closes",
    f"resident memory <= {MEMORY_LIMIT_MB} MB",
    "menu reachable (right click, Quit)",
    "late tray host gets the icon",
]


# Libraries a panel drawn in software has no use for, each some ten megabytes or more: GTK (which
# a GTK platform theme of Qt's loads) and the OpenGL stack.
HEAVY_LIBRARIES = ("libgtk-3.so", "libLLVM", "_dri.so", "libgallium")


def heavy_libraries(pid):
    """The names of the heavy libraries process `pid` has mapped."""
    names = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if any(part in path for part in HEAVY_LIBRARIES):
                names.add(path.rsplit("/", 1)[-1])
    return sorted(names)


class Results:
    def __init__(self):
        self.outcomes = {name: (NOT_RUN, "") for name in CHECKS}

    def record(self, name, state, detail):
        previous_state, previous_detail = self.outcomes[name]
        if previous_state in (FAIL, PASS) and previous_detail:
            # A check made of several cases (one per other application) fails when one does.
            state = FAIL if FAIL in (state, previous_state) else state
            detail = f"{previous_detail}; {detail}"
        self.outcomes[name] = (state, detail)

    def check(self, name, step):
        """Runs `step`; its return value is the detail of a pass, a Failure's text that of a fail."""
        started = time.monotonic()
        try:
            state, detail = PASS, step() or ""
        except Failure as failure:
            state, detail = FAIL, str(failure)
        self.record(name, state, f"{detail} [{time.monotonic() - started:.0f} s]")
        return state == PASS

    def passed(self):
        return all(state in (PASS, NOT_APPLICABLE) for state, _ in self.outcomes.values())


class TrayRun:
    """One desktop through the checks; screenshots go to `output`."""

    def __init__(self, desktop, binary, output):
        self.desktop = desktop
        self.binary = binary
        self.output = output
        self.results = Results()
        self.vantora = None
        self.icon = None
        self.closed = None  # a screenshot with the icon in the tray and the panel hidden
        self.others = {}  # the other applications' windows: {label: Rect}
        self.shots = 0
        self.panel_seen = False

    # --- seeing -------------------------------------------------------------------------------

    def shot_path(self, name):
        self.shots += 1
        return self.output / f"{self.shots:02d}-{name}.png"

    def settled_screenshot(self, name, timeout=15.0, calm=0.6):
        """A screenshot taken once the screen has not changed for `calm` seconds."""
        scratch = self.output / "latest.png"
        image = self.desktop.screenshot(scratch)
        quiet_since = time.monotonic()
        deadline = quiet_since + timeout
        while time.monotonic() - quiet_since < calm:
            if time.monotonic() > deadline:
                break  # a spinner may keep turning; the latest picture is as good as any
            time.sleep(0.25)
            latest = self.desktop.screenshot(scratch)
            if latest.rgb != image.rgb:
                image, quiet_since = latest, time.monotonic()
        return self.keep(image, self.shot_path(name))

    def keep(self, image, path):
        subprocess.run(["convert", "-size", f"{image.width}x{image.height}", "-depth", "8", "rgb:-", str(path)],
                       input=image.rgb, check=True, timeout=30)
        image.path = path
        return image

    def icon_like(self, before, after):
        """The icon-sized regions of the bar that changed between two screenshots from plain bar
        to something: an icon added, not a neighbour that moved aside for it."""
        regions = changed_regions(before, after, self.desktop.bar())
        return [rect for rect in regions
                if 6 <= rect.width <= 64 and 6 <= rect.height <= 64 and is_plain(before, rect)]

    def panel_in(self, image):
        """The largest region that differs from the closed-panel screenshot, if window-sized and
        not within another application's window with its frame and shadow (which change with focus)."""
        def in_other_window(rect):
            return any(window.x - DECORATION <= rect.x and rect.right <= window.right + DECORATION
                       and window.y - DECORATION <= rect.y and rect.bottom <= window.bottom + DECORATION
                       for window in self.others.values())

        regions = [rect for rect in changed_regions(self.closed, image)
                   if rect.width >= 150 and rect.height >= 150 and not in_other_window(rect)]
        return regions[0] if regions else None

    def current_panel(self):
        return self.panel_in(self.desktop.screenshot(self.output / "latest.png"))

    def off_the_bar(self):
        """The screen but for the strip the bar spans, where the icon's highlight stays."""
        bar, (width, height) = self.desktop.bar(), SCREEN
        return {"top": Rect(0, bar.bottom, width, height - bar.bottom), "bottom": Rect(0, 0, width, bar.y),
                "left": Rect(bar.right, 0, width - bar.right, height), "right": Rect(0, 0, bar.x, height)}[
                    self.desktop.edge]

    def menu_in(self, before, image):
        """The region of a menu that opened since `before`, off the bar: bigger than a tooltip
        ("Vantora"), which a host may show meanwhile."""
        regions = [rect for rect in changed_regions(before, image, self.off_the_bar())
                   if rect.width >= 100 and rect.height >= 40]
        return regions[0] if regions else None

    def current_menu(self):
        """A menu hanging from the bar at the icon, where a left click opens one; other windows
        may have changed since the closed-panel screenshot (focus, a title)."""
        bar, icon, edge = self.desktop.bar(), self.icon, self.desktop.edge
        image = self.desktop.screenshot(self.output / "latest.png")
        for rect in changed_regions(self.closed, image, self.off_the_bar()):
            if rect.width < 100 or rect.height < 40:
                continue
            gap = {"top": rect.y - bar.bottom, "bottom": bar.y - rect.bottom,
                   "left": rect.x - bar.right, "right": bar.x - rect.right}[edge]
            across = (rect.x, rect.right, icon.x, icon.right) if edge in ("top", "bottom") else \
                (rect.y, rect.bottom, icon.y, icon.bottom)
            if abs(gap) <= 16 and across[0] - 200 <= across[2] and across[3] <= across[1] + 200:
                return rect
        return None

    # --- acting -------------------------------------------------------------------------------

    def start_vantora(self):
        env = dict(self.desktop.program_environment(), HOME=str(self.desktop.home))
        self.desktop.logs.joinpath("vantora.log").unlink(missing_ok=True)
        self.vantora = self.desktop.launch("vantora", [str(self.binary)], env=env)
        wait_for('"[Vantora] App launched"', lambda: "[Vantora] App launched" in self.desktop.log("vantora")
                 or self.vantora.poll() is not None)
        if self.vantora.poll() is not None:
            raise Failure(f"vantora ended with status {self.vantora.returncode}: {self.desktop.log('vantora')}")

    def stop_vantora(self):
        if self.vantora and self.vantora.poll() is None:
            self.vantora.send_signal(signal.SIGTERM)
            try:
                self.vantora.wait(timeout=15)
            except subprocess.TimeoutExpired:
                raise Failure("vantora did not end within 15 s of SIGTERM")
        if self.vantora:
            self.desktop.processes.stop(self.vantora)
        self.vantora = None

    def click_icon(self, button=1):
        self.desktop.click(*self.icon.centre, button=button)

    def open_panel(self):
        """Clicks the icon until the panel shows (a click may land while it was open)."""
        panel = self.current_panel()
        if panel:
            return panel
        self.click_icon()
        if self.desktop.menu_on_left_click:
            try:
                menu = wait_for("the menu after a click on the icon", self.current_menu, timeout=8, interval=0.3)
            except Failure:
                raise Failure("a click on the icon showed neither the panel nor a menu")
            self.desktop.click(menu.centre[0], menu.y + self.desktop.first_menu_entry_offset)
        try:
            panel = wait_for("the panel to appear after a click on the icon", self.current_panel, timeout=10,
                             interval=0.3)
        except Failure:
            raise Failure("a click on the icon showed no panel")
        self.panel_seen = True
        return panel

    def wait_closed(self, after_what):
        try:
            wait_for(f"the panel to close after {after_what}", lambda: not self.current_panel(), timeout=6,
                     interval=0.3)
        except Failure:
            raise Failure(f"the panel stayed open after {after_what}")
        time.sleep(1.0)  # and stays closed: no reopening after a hide
        if self.current_panel():
            raise Failure(f"the panel closed after {after_what}, then opened again")

    def close_if_open(self):
        if self.current_panel():
            self.click_icon()
            time.sleep(1.5)
            self.close_menu_left_open()

    def close_menu_left_open(self):
        """Closes the menu that a left click on the icon opened on hosts that do so."""
        if self.desktop.menu_on_left_click and self.current_menu():
            self.click_icon()
            wait_for("the menu to close after a click on the icon", lambda: not self.current_menu(), timeout=6,
                     interval=0.3)

    # --- the checks ---------------------------------------------------------------------------

    def run(self, late_tray=True):
        desktop = self.desktop
        desktop.start()
        desktop.start_tray_host()
        others = self.others = desktop.start_other_applications()
        bare = self.settled_screenshot("bar-without-icon")
        self.start_vantora()
        if not self.results.check("icon stands out from the bar", lambda: self.find_icon(bare)):
            if not self.icon:
                return self.results
        self.closed = self.settled_screenshot("icon")
        self.results.check("click opens the panel next to the icon", self.check_placement)
        if self.panel_seen:  # wherever it opened, and still open
            self.results.check("no task-list entry", self.check_task_list)
        else:
            self.results.record("no task-list entry", NOT_RUN, "the panel never showed")
        self.results.check("second icon click closes", self.check_second_click)
        if desktop.tells_of_desktop_clicks:
            self.results.check("click on the desktop closes",
                               lambda: self.check_outside_click("a click on the desktop", "desktop-click",
                                                                desktop.empty_desktop_point()))
        else:
            self.results.record("click on the desktop closes", NOT_APPLICABLE,
                                f"{desktop.name} tells no application of a click on its empty desktop")
        for label, window in others.items():
            self.results.check("click in another application closes",
                               lambda: self.check_outside_click(f"a click in {label}", label.replace(" ", "-"),
                                                                self.point_in(window)))
        if self.panel_seen:
            self.results.check(f"resident memory <= {MEMORY_LIMIT_MB} MB", self.check_memory)
        else:
            self.results.record(f"resident memory <= {MEMORY_LIMIT_MB} MB", NOT_RUN, "the panel never showed")
        self.results.check("menu reachable (right click, Quit)", self.check_menu)
        self.stop_vantora()
        if late_tray:
            self.results.check("late tray host gets the icon", lambda: self.check_late_tray(bare))
        return self.results

    def find_icon(self, bare):
        hint = self.desktop.icon_hint(self.vantora.pid)
        found = {}

        def appeared():
            found["shot"] = self.desktop.screenshot(self.output / "latest.png")
            found["icons"] = self.icon_like(bare, found["shot"])
            return found["icons"]

        try:
            wait_for("the tray icon", appeared, timeout=20, interval=0.5)
        except Failure:
            self.icon = hint
            shot = self.keep(found["shot"], self.shot_path("icon-not-seen"))
            where = f"; the host puts it at {hint}" if hint else ""
            raise Failure(f"no icon appeared on the bar {self.desktop.bar()} ({shot.path.name}){where}")
        time.sleep(1.5)  # an icon may take the bar's colours once placed
        shot = self.settled_screenshot("icon-on-bar")
        icons = self.icon_like(bare, shot) or found["icons"]
        self.icon = max(icons, key=lambda rect: rect.width * rect.height)
        if hint and not hint.intersects(self.icon):
            self.icon = hint
        background = surrounding_colour(shot, self.icon, self.desktop.bar())
        contrast = contrast_against(shot, self.icon, background)
        detail = f"icon {self.icon}, {contrast:.0%} of the grey range from the bar's {background}"
        if contrast < ENOUGH_CONTRAST:
            raise Failure(detail + f", less than {ENOUGH_CONTRAST:.0%}")
        return detail

    def check_placement(self):
        panel = self.open_panel()
        time.sleep(1.0)
        shot = self.settled_screenshot("panel")
        panel = self.panel_in(shot) or panel
        bar, icon, edge = self.desktop.bar(), self.icon, self.desktop.edge
        width, height = PANEL_SIZE
        problems = []
        if abs(panel.width - width) > 2 or abs(panel.height - height) > 2:
            problems.append(f"a {panel.width}x{panel.height} window, not the {width}x{height} panel")
        if panel.x < 0 or panel.y < 0 or panel.right > 1280 or panel.bottom > 800:
            problems.append("not wholly on the screen")
        distance = {"top": panel.y - bar.bottom, "bottom": bar.y - panel.bottom,
                    "left": panel.x - bar.right, "right": bar.x - panel.right}[edge]
        if abs(distance - PANEL_GAP) > 1:
            problems.append(f"{distance} px from the bar's inner side, not {PANEL_GAP}")
        if edge in ("top", "bottom"):
            offset = (panel.x + panel.right) / 2 - icon.centre[0]
            touches_edge = panel.x == 0 or panel.right == 1280
        else:
            offset = (panel.y + panel.bottom) / 2 - icon.centre[1]
            touches_edge = panel.y == 0 or panel.bottom == 800
        if abs(offset) > CENTRE_SLACK and not touches_edge:
            problems.append(f"centred {offset:+.0f} px off the icon, away from any screen edge")
        detail = f"panel {panel} (icon {icon}, bar {bar}; {shot.path.name})"
        if problems:
            raise Failure(detail + ": " + "; ".join(problems))
        return detail

    def check_task_list(self):
        entries = self.desktop.task_list_entries(self.vantora.pid)
        if entries:
            raise Failure("; ".join(entries))
        return "none while the panel is open"

    def check_second_click(self):
        self.open_panel()
        time.sleep(1.0)
        self.click_icon()
        try:
            self.wait_closed("a second click on the icon")
        finally:
            self.settled_screenshot("second-click")
            self.close_menu_left_open()
        return "closed"

    def check_outside_click(self, what, name, point):
        self.open_panel()
        time.sleep(1.0)
        self.desktop.click(*point)
        try:
            self.wait_closed(f"{what} at {point[0]},{point[1]}")
        except Failure:
            self.settled_screenshot(name)
            self.close_if_open()
            raise
        self.settled_screenshot(name)
        return f"{what}: closed"

    def point_in(self, window):
        """A point inside `window` that the panel, wherever it opened, does not cover."""
        panel = self.panel_in(self.closed) or Rect(0, 0, 0, 0)
        inset = 20
        for x, y in (window.centre, (window.x + inset, window.bottom - inset),
                     (window.right - inset, window.bottom - inset), (window.x + inset, window.y + inset)):
            if not panel.contains(x, y):
                return x, y
        return window.centre

    def check_memory(self):
        if self.vantora.poll() is not None:
            raise Failure(f"vantora ended with status {self.vantora.returncode}")
        megabytes = resident_megabytes(self.vantora.pid)
        detail = f"{megabytes:.0f} MB resident after the panel was shown"
        heavy = heavy_libraries(self.vantora.pid)
        if heavy:
            detail += f"; loaded: {', '.join(heavy)}"
        if megabytes > MEMORY_LIMIT_MB:
            raise Failure(detail)
        return detail

    def check_menu(self):
        self.close_if_open()
        before = self.desktop.screenshot(self.output / "latest.png")
        labels = self.desktop.menu_labels()
        self.click_icon(button=3)
        found = {}

        def menu():
            found["shot"] = self.desktop.screenshot(self.output / "latest.png")
            return self.menu_in(before, found["shot"])

        try:
            popup = wait_for("a menu after a right click on the icon", menu, timeout=8, interval=0.3)
        except Failure:
            self.keep(found["shot"], self.shot_path("no-menu"))
            raise Failure("a right click on the icon showed no menu" + (f"; the item's menu: {labels}" if labels
                                                                        is not None else ""))
        time.sleep(0.5)
        shot = self.settled_screenshot("menu")
        popup = menu() or popup
        if labels is not None and not (any(label.startswith("Check for Updates") for label in labels)
                                       and "Quit" in labels):
            raise Failure(f"the item's menu holds {labels}, not Vantora's entries ({shot.path.name})")
        # "Quit" is the menu's last entry, whichever way the menu opened.
        self.desktop.click(popup.centre[0], popup.bottom - self.desktop.last_menu_entry_offset)
        try:
            status = self.vantora.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.settled_screenshot("menu-last-entry-clicked")
            raise Failure(f"choosing the last entry of the menu at {popup} did not quit vantora")
        if status != 0:
            raise Failure(f"vantora ended with status {status} after Quit")
        entries = f"entries {labels}, " if labels is not None else ""
        return f"menu {popup}, {entries}Quit ended vantora ({shot.path.name})"

    def check_late_tray(self, bare):
        self.desktop.stop_tray_host()
        self.start_vantora()
        time.sleep(3)
        self.settled_screenshot("no-tray-yet")
        self.desktop.start_tray_host()
        old = self.icon

        def icon_back():
            shot = self.desktop.screenshot(self.output / "latest.png")
            near = [rect for rect in self.icon_like(bare, shot) if abs(rect.centre[0] - old.centre[0]) <= 80
                    and abs(rect.centre[1] - old.centre[1]) <= 80]
            return near[0] if near else None

        try:
            icon = wait_for("the icon after the tray host started", icon_back, timeout=20, interval=0.5)
        except Failure:
            raise Failure("no icon on the bar 20 s after the tray host started "
                          f"({self.settled_screenshot('late-tray').path.name})")
        shot = self.settled_screenshot("late-tray")
        self.stop_vantora()
        return f"icon {icon} ({shot.path.name})"
