"""What every desktop test stands on: bounded waits, and processes that are ended on every path.

Shared by the desktop matrix (tests/desktops) and the tray end-to-end test (tests/shell).
"""

import os
import select
import signal
import subprocess
import time


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=15.0, interval=0.1):
    """Polls `condition` until it returns something truthy; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Processes:
    """Every process a test starts, each in its own process group, ended in reverse order.
    `user` (a pwd entry) runs a process as that user, with no supplementary groups."""

    def __init__(self):
        self.started = []

    def start(self, argv, user=None, **options):
        if user is not None:
            options.update(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
        process = subprocess.Popen(argv, start_new_session=True, **options)
        self.started.append(process)
        return process

    def stop(self, process):
        """Ends one process started here, with its group."""
        self.end(process)
        self.started.remove(process)

    def end_all(self):
        for process in reversed(self.started):
            self.end(process)
        self.started.clear()

    @staticmethod
    def end(process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=5)
            except ProcessLookupError:
                pass
        else:
            # The leader is gone; what it left in its group goes too.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


def started_with_line(start, what, timeout=15.0):
    """Calls `start(write_fd)`, which starts a program that writes one line to that descriptor
    (a display number, a bus address), and returns the line."""
    read_end, write_end = os.pipe()
    try:
        start(write_end)
    finally:
        os.close(write_end)
    line = b""
    deadline = time.monotonic() + timeout
    try:
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 256) if ready else b""
            if not chunk:
                raise Failure(f"{what}: no answer within {timeout:.0f} s")
            line += chunk
    finally:
        os.close(read_end)
    return line.decode().strip()


def resident_megabytes(pid):
    """VmRSS of a running process, in MiB."""
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise Failure(f"process {pid} has no resident size")
