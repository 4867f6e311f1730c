#!/usr/bin/env python3
"""`vantora scan --watch`: the real program on a fixture home, driven as a user would.

Each case starts the watch with HOME set to a fresh fixture, reads what it prints as it comes,
changes the fixture and waits for the change to show, then ends the watch with a signal and
expects exit status 0 soon after, with nothing but the program's log lines on standard error.

Usage: scan_watch.py VANTORA_BINARY [CASE ...]
"""

import fcntl
import json
import os
import selectors
import signal
import subprocess
import sys
import tempfile
import termios
import time
import traceback

MIB = 1024 * 1024
AE_CACHE = "Library/Caches/Adobe/After Effects/25.0/Cache"
# Limits that only a hang reaches, with room for a sanitizer build on a busy machine.
LINE_SECONDS = 60
EXIT_SECONDS = 20
# How long a watch on an unchanged home is given to print something it should not: several scans.
QUIET_SECONDS = 4


class Fixture:
    def __init__(self, base):
        self.home = base

    def at(self, path):
        return os.path.join(self.home, path)

    def file(self, path, size):
        os.makedirs(os.path.dirname(self.at(path)), exist_ok=True)
        with open(self.at(path), "wb") as f:
            f.truncate(size)

    def remove_tree(self, path):
        for parent, folders, files in os.walk(self.at(path), topdown=False):
            for name in files:
                os.unlink(os.path.join(parent, name))
            for name in folders:
                os.rmdir(os.path.join(parent, name))
        os.rmdir(self.at(path))


def fixture_home(base):
    fixture = Fixture(base)
    os.makedirs(fixture.at("Applications/Adobe After Effects 2025"))
    fixture.file(f"{AE_CACHE}/a.bin", 3 * MIB)
    fixture.file(f"{AE_CACHE}/deep/er/b.bin", 1 * MIB)
    fixture.file("Library/Application Support/Adobe/Common/Media Cache Files/m.cfa", 5 * MIB)
    return fixture


class Watch:
    """One running `vantora scan --watch`, its output read line by line as it arrives."""

    def __init__(self, binary, fixture, options, pipe_size=None):
        """With `pipe_size`, the pipe to its standard output holds only that many bytes."""
        environment = dict(os.environ, HOME=fixture.home, XDG_CONFIG_HOME=fixture.at(".config"))
        read_end, write_end = os.pipe()
        if pipe_size:
            fcntl.fcntl(read_end, fcntl.F_SETPIPE_SZ, pipe_size)
        self.process = subprocess.Popen([binary, "scan", "--watch", *options], env=environment,
                                        stdout=write_end, stderr=subprocess.PIPE, start_new_session=True)
        os.close(write_end)
        self.stdout = os.fdopen(read_end, "rb")
        self.pending = b""
        self.ended = False
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.stdout, selectors.EVENT_READ)

    def read_chunk(self, timeout):
        """Appends what arrives within `timeout` to `pending`; notes the end of the output."""
        if self.selector.select(timeout):
            data = os.read(self.stdout.fileno(), 65536)
            self.pending += data
            self.ended = not data

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0 and not self.ended:
            self.read_chunk(left)

    def next_line(self):
        deadline = time.monotonic() + LINE_SECONDS
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or self.ended:
                raise AssertionError(f"no complete line within {LINE_SECONDS} s; so far {self.pending[:300]!r}")
            self.read_chunk(left)
        line, self.pending = self.pending.split(b"\n", 1)
        return line

    def wait_until_signals_are_blocked(self):
        """Before this, a signal meets a program that has not started: its default action applies."""
        wanted = (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1)) | (1 << (signal.SIGHUP - 1))
        deadline = time.monotonic() + LINE_SECONDS
        while time.monotonic() < deadline:
            with open(f"/proc/{self.process.pid}/status") as status:
                blocked = next(int(line.split()[1], 16) for line in status if line.startswith("SigBlk:"))
            if blocked & wanted == wanted:
                return
            time.sleep(0.001)
        raise AssertionError("the termination signals were never blocked")

    def next_state(self):
        return json.loads(self.next_line())

    def state_where(self, holds, what):
        """Reads states until one for which `holds` is true; fails on the program's exit or a hang."""
        deadline = time.monotonic() + LINE_SECONDS
        while time.monotonic() < deadline:
            state = self.next_state()
            if holds(state):
                return state
        raise AssertionError(f"no state showed {what} within {LINE_SECONDS} s")

    def descriptor_floor(self):
        """The fewest open descriptors over a few moments: a scan in progress holds some briefly."""
        counts = []
        for _ in range(20):
            counts.append(len(os.listdir(f"/proc/{self.process.pid}/fd")))
            time.sleep(0.05)
        return min(counts)

    def wait_until_output_is_held_up(self):
        """Until the pipe is full, and a little longer: the program is then stuck in its write."""
        deadline = time.monotonic() + LINE_SECONDS
        capacity = fcntl.fcntl(self.stdout.fileno(), fcntl.F_GETPIPE_SZ)
        while queued_bytes(self.stdout) < capacity:
            assert time.monotonic() < deadline, f"the pipe never filled: {queued_bytes(self.stdout)} of {capacity}"
            assert self.process.poll() is None, f"ended with status {self.process.returncode}"
            time.sleep(0.01)
        time.sleep(0.3)

    def close_reader(self):
        self.selector.unregister(self.stdout)
        self.stdout.close()

    def ended_status(self, after):
        try:
            return self.process.wait(EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"still running {EXIT_SECONDS} s after {after}")

    def end_with(self, number):
        self.process.send_signal(number)
        status = self.ended_status(signal.Signals(number).name)
        rest = self.stdout.read()
        errors = self.process.stderr.read()
        assert status == 0, f"exit status {status} after {signal.Signals(number).name}; stderr {errors[-2000:]!r}"
        # The program's own log lines may come (a mount elsewhere on the machine is one); nothing else.
        foreign = [line for line in errors.splitlines() if not line.startswith(b"[Vantora] ")]
        assert not foreign, f"stderr: {errors[-2000:]!r}"
        return self.pending + rest

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.selector.close()
        self.stdout.close()
        self.process.stderr.close()


def queued_bytes(pipe):
    return int.from_bytes(fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0" * 4), sys.byteorder)


def long_fixture_home(base):
    """A home whose path alone makes each state longer than a page, the least a pipe can hold."""
    home = os.path.join(base, *(f"{level:02}" + "h" * 198 for level in range(12)))
    os.makedirs(home)
    return fixture_home(home)


def signal_ends_the_watch(binary, fixture, number, options, moment, reach_the_moment, pipe_size=None):
    """Starts a watch, brings it to the moment, and checks that the signal ends it as it should."""
    watch = Watch(binary, fixture, options, pipe_size)
    try:
        reach_the_moment(watch)
        watch.end_with(number)
    except AssertionError as failure:
        raise AssertionError(f"{signal.Signals(number).name} {options} {moment}: {failure}") from None
    finally:
        watch.close()


def ae_size(state):
    apps = [app for app in state["apps"] if app["appName"] == "After Effects"]
    return sum(item["size"] for item in apps[0]["cacheItems"]) if apps else None


def without_live_figures(state):
    """A state without the figures that move between any two scans: memory."""
    state = json.loads(json.dumps(state))
    for app in state["apps"]:
        del app["liveRAMBytes"]
    del state["systemMemory"]
    return state


def case_json_lines_follow_each_change(binary, fixture):
    one_shot = json.loads(subprocess.run([binary, "scan", "--json"], env=dict(
        os.environ, HOME=fixture.home, XDG_CONFIG_HOME=fixture.at(".config")), capture_output=True,
        check=True).stdout)
    watch = Watch(binary, fixture, ["--json"])
    try:
        first = watch.next_state()
        assert without_live_figures(first) == without_live_figures(one_shot), f"{first} != {one_shot}"
        assert ae_size(first) == 4 * MIB, first
        descriptors = watch.descriptor_floor()

        changes = [
            ("a file added", lambda: fixture.file(f"{AE_CACHE}/c.bin", 2 * MIB), 6 * MIB),
            ("a file grown", lambda: fixture.file(f"{AE_CACHE}/a.bin", 5 * MIB), 8 * MIB),
            ("a file truncated", lambda: fixture.file(f"{AE_CACHE}/a.bin", 0), 3 * MIB),
            ("a folder removed", lambda: fixture.remove_tree(f"{AE_CACHE}/deep"), 2 * MIB),
            ("a folder made deep inside and filled",
             lambda: fixture.file(f"{AE_CACHE}/x/y/z/new.bin", 3 * MIB), 5 * MIB),
        ]
        for what, change, expected in changes:
            change()
            watch.state_where(lambda state: ae_size(state) == expected, f"{what} ({expected} bytes)")

        assert watch.descriptor_floor() == descriptors, "descriptors left open by the scans"
        rest = watch.end_with(signal.SIGTERM)
        for line in rest.splitlines():
            json.loads(line)  # whatever came last is whole lines of JSON too
    finally:
        watch.close()


def case_table_only_on_change_then_sigint(binary, fixture):
    watch = Watch(binary, fixture, [])
    try:
        first = watch.next_line()
        assert first == b"9.0 MB cached", first
        watch.read_for(QUIET_SECONDS)
        assert b" cached\n" not in watch.pending, f"printed again without a change: {watch.pending[:500]!r}"

        fixture.file(f"{AE_CACHE}/c.bin", 2 * MIB)
        while (line := watch.next_line()) != b"11.0 MB cached":
            assert not line.endswith(b" cached"), f"a table before the change showed: {line!r}"
        output = watch.end_with(signal.SIGINT)
        assert b" cached\n" not in output, f"a third table without a change: {output!r}"
    finally:
        watch.close()


def case_each_termination_signal_ends_it_at_any_time(binary, fixture):
    # Enough files that the first scan takes a while, so that the early signals land in its middle.
    for folder in range(40):
        for number in range(100):
            fixture.file(f"{AE_CACHE}/many/{folder}/{number}.bin", 10)
    # When each signal is sent: seconds after the program has blocked them, or after its first state.
    cases = ((signal.SIGTERM, 0), (signal.SIGINT, 0.02), (signal.SIGHUP, 0.2),
             (signal.SIGTERM, "state"), (signal.SIGINT, "state"), (signal.SIGHUP, "state"))
    for number, moment in cases:
        def reach_the_moment(watch):
            watch.wait_until_signals_are_blocked()
            if moment == "state":
                watch.next_state()
            else:
                time.sleep(moment)
        signal_ends_the_watch(binary, fixture, number, ["--json"], f"at {moment}", reach_the_moment)


def case_each_termination_signal_ends_it_while_a_full_pipe_holds_up_its_output(binary, fixture):
    fixture = long_fixture_home(fixture.home)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        for options in (["--json"], []):
            signal_ends_the_watch(binary, fixture, number, options, "while its output is held up",
                                  Watch.wait_until_output_is_held_up, pipe_size=os.sysconf("SC_PAGE_SIZE"))


def case_a_reader_that_went_away_ends_it_with_status_1_and_a_message(binary, fixture):
    # The table changes only with the caches: the reader's going must be noticed without a write.
    for options in (["--json"], []):
        watch = Watch(binary, fixture, options)
        try:
            watch.next_line()
            watch.close_reader()
            status = watch.ended_status("its reader went away")
            errors = watch.process.stderr.read()
            assert status == 1, f"{options}: exit status {status}; stderr {errors[-2000:]!r}"
            assert b"vantora: cannot write to standard output: Broken pipe\n" in errors, f"{options}: {errors!r}"
        finally:
            watch.close()


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    binary, chosen = sys.argv[1], sys.argv[2:] or list(CASES)
    failures = 0
    for name in chosen:
        with tempfile.TemporaryDirectory(prefix="vantora-watch-") as base:
            try:
                CASES[name](binary, fixture_home(base))
                print(f"ok   {name}")
            except Exception:
                failures += 1
                print(f"FAIL {name}\n{traceback.format_exc()}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
