#!/usr/bin/env python3
"""The tray application on the desktops people use, each brought up headless as a user runs it:
sway with waybar, GNOME Shell with the AppIndicator extension, the XFCE panel at the top and at
the bottom, the LXQt panel and trayer. On each, the same checks (checks.py); screenshots of every
step go to OUTPUT_FOLDER/<desktop>/, and a table of the outcomes to OUTPUT_FOLDER/summary.txt.

Usage: run_matrix.py VANTORA_BINARY OUTPUT_FOLDER [DESKTOP...]
Runs as root (it makes a user for each session). Every wait is bounded, each desktop has
DESKTOP_SECONDS in all, and every process of a session is ended on the way out.
"""

import os
import shutil
import signal
import sys
import tempfile
import time
import traceback
from pathlib import Path

from checks import CHECKS, FAIL, NOT_RUN, TrayRun
from fixture_home import make_fixture_home
from gnome_desktop import GnomeDesktop
from harness import Failure
from lxqt_desktop import LxqtDesktop
from sway_desktop import SwayDesktop
from trayer_desktop import TrayerDesktop
from xfce_desktop import XfceBottomDesktop, XfceTopDesktop

DESKTOPS = {desktop.name: desktop for desktop in
            (SwayDesktop, GnomeDesktop, XfceTopDesktop, XfceBottomDesktop, LxqtDesktop, TrayerDesktop)}
DESKTOP_SECONDS = 180
TOOLS = ["useradd", "userdel", "dbus-run-session", "gdbus", "convert"]


class Overtime(BaseException):
    """A desktop used up its time: raised by the alarm, past every check's own handling."""


def on_alarm(*_):
    raise Overtime()


def on_terminate(*_):
    raise SystemExit("ended by signal; sessions are being closed")


def run_desktop(desktop_class, binary, output):
    output.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix=f"vantora-{desktop_class.name}-") as temp:
        os.chmod(temp, 0o755)
        home = Path(temp) / "home"
        make_fixture_home(home)
        started = time.monotonic()
        run = None
        signal.alarm(DESKTOP_SECONDS)
        try:
            with desktop_class(Path(temp) / "session", home) as desktop:
                run = TrayRun(desktop, binary, output)
                try:
                    run.run()
                finally:
                    (output / "vantora.log").write_text(desktop.log("vantora"))
                    (output / "latest.png").unlink(missing_ok=True)
        except Overtime:
            note = f"{desktop_class.name} took longer than {DESKTOP_SECONDS} s"
            if run:
                pending = next((name for name in CHECKS if run.results.outcomes[name][0] == NOT_RUN), None)
                if pending:
                    run.results.record(pending, FAIL, note)
            else:
                raise Failure(note)
        finally:
            signal.alarm(0)
        return run.results, time.monotonic() - started


def table(outcomes, broken):
    names = list(outcomes)
    lines = ["check".ljust(40) + "".join(name.ljust(13) for name in names)]
    for check in CHECKS:
        lines.append(check.ljust(40) + "".join(outcomes[name].outcomes[check][0].ljust(13) for name in names))
    lines.append("")
    for name, results in outcomes.items():
        lines.append(f"{name}:")
        for check in CHECKS:
            state, detail = results.outcomes[check]
            lines.append(f"  {state:8} {check}: {detail}")
    for name, failure in broken.items():
        lines.append(f"{name}: the session did not come up: {failure}")
    return "\n".join(lines)


def main():
    if len(sys.argv) < 3 or any(name not in DESKTOPS for name in sys.argv[3:]):
        print(__doc__ + "\nDesktops: " + " ".join(DESKTOPS), file=sys.stderr)
        return 2
    binary, output = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    chosen = sys.argv[3:] or list(DESKTOPS)
    missing = sorted({tool for name in chosen for tool in TOOLS + DESKTOPS[name].tools if not shutil.which(tool)})
    if missing:
        print("missing tools (scripts/install-deps desktops installs them): " + ", ".join(missing), file=sys.stderr)
        return 1
    if os.geteuid() != 0:
        print("run_matrix.py runs as root: it makes a user for each desktop session", file=sys.stderr)
        return 1
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_terminate)
    outcomes, broken = {}, {}
    for name in chosen:
        shutil.rmtree(output / name, ignore_errors=True)
        print(f"== {name}", flush=True)
        try:
            results, seconds = run_desktop(DESKTOPS[name], binary, output / name)
        except Failure as failure:
            print(f"{name}: the session did not come up: {failure}", flush=True)
            traceback.print_exc()
            broken[name] = failure
            continue
        outcomes[name] = results
        print(f"{name}: {'passed' if results.passed() else 'FAILED'} in {seconds:.0f} s", flush=True)
    summary = table(outcomes, broken)
    (output / "summary.txt").write_text(summary + "\n")
    print(summary)
    print(f"screenshots in {output}")
    return 1 if broken or not all(results.passed() for results in outcomes.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
