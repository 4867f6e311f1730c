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
still pointer after a clear (the cleared application leaves the list) takes no click, as a clear
of another row asked for after it shows.
Screenshots go to the output folder.

Usage: tray_end_to_end.py VANTORA_BINARY OUTPUT_FOLDER
Every wait is bounded; every process started here is ended on the way out.
"""

import os
import signal
import subprocess
import sys
import time

from tray_session import (MB, PANEL_SIZE, REST_POINTER, Failure, folder_contents, main, make_three_application_home,
                          open_panel, settled_screenshot, stop_vantora, wait_for, wait_for_exit)
# tray_session has put tests/desktops on the path.
from fixture_home import make_fixture_home  # noqa: E402
from screen import luminance  # noqa: E402

AFTER_EFFECTS_BLUE = (24, 111, 247)  # the palette's "Ae" colour
PREMIERE_ORANGE = (243, 101, 64)
PHOTOSHOP_BLUE = (77, 166, 242)
TOOLS = ["Xvfb", "trayer", "picom", "xdotool", "xwininfo", "xprop", "xmessage", "import", "convert", "cp"]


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
    """Quitting while a clear runs ends the program: the clear stops where it is. That it stops
    after the entry at hand is the model tests' matter, which hold a clear at a phase and quit;
    here only a hang fails. A fast machine may finish the clear before the signal comes, which
    this reports and does not judge."""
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
    print(f"quit during the clear took {took:.2f} s; {left} of {len(folders) * 1024} entries left"
          + (" (the clear had finished when the signal came)" if left == 0 else ""))


# name, the tray host's edge and icon alignment, the tray's colour, the scale factor
TRAY_PLACEMENTS = [
    ("top-right-dark", "top", "right", "0x1e1e1e", 1),
    ("bottom-light", "bottom", "center", "0xf0f0f0", 1),
    ("left", "left", "center", "0x2b2b2b", 1),
    ("top-right-scale-2", "top", "right", "0x1e1e1e", 2),
]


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
    # The panel takes clicks in order and runs one clear at a time, ignoring a request while one
    # runs: once a clear of After Effects asked for after that click has emptied its caches, any
    # clear the click had started has ended, and one it had started would have kept this from running.
    try:
        pill = hover_row(session, panel, "e2e-list-moved-panel.png", "e2e-list-moved-hover.png")
        session.run("xdotool", "mousemove", str(pill[0]), str(pill[1]))
        session.run("xdotool", "click", "1")
        wait_for("After Effects' caches to be emptied after the click", lambda: folder_contents(folders["Ae"]) == [],
                 timeout=30)
    finally:
        # Also when the clear of After Effects never came: a clear of Photoshop is the likely cause.
        if folder_contents(folders["Ps"]) != ["25.0", "25.0/cache.bin"]:
            raise Failure("a click on the row that slid under the pointer cleared Photoshop's caches")
    settled_screenshot(session, "e2e-list-moved-after-effects-cleared.png")
    stop_vantora(session)


def run_all(session):
    session.start_tray_host_and_compositor()
    clear_hide_and_quit(session, session.work / "home")
    quit_while_clearing(session, session.work / "heavy-home")
    panel_at_every_tray_edge(session, session.work / "three-apps-home")
    click_after_the_list_moved(session, session.work / "moving-list-home")


if __name__ == "__main__":
    sys.exit(main(__doc__, TOOLS, run_all))
