#!/usr/bin/env python3
"""Hostile homes: the real `vantora` binary on homes that are legal but unusual.

Each case builds a fixture home on real files (and a folder `elsewhere` next to it, outside
every cache), then runs `vantora scan --json` and `vantora clear ... --json` with HOME set to
it, and checks one assertion set:
  - the scan lists exactly the expected cache folders with their exact sizes, and its warnings
    name exactly the expected paths;
  - the clear ends with the expected exit status, removed and remaining bytes, files in use and problem
    lines, within its time limit and a bounded resident size;
  - the cleared cache folders remain, holding only what the case expects to stay;
  - everything outside them (type, mode, size, contents, link targets) is exactly as before.

Usage: hostile_home.py VANTORA_BINARY [CASE ...]
Every process started here runs in its own session and is ended by the time its case ends.
"""

import contextlib
import dataclasses
import hashlib
import json
import os
import re
import resource
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from typing import Callable

KIB = 1024
MIB = 1024 * KIB
AE = "After Effects"
SHARED = "Shared"
AE_CACHE = b"Library/Caches/Adobe/After Effects"
AE_PREFS = b"Library/Preferences/Adobe/After Effects/25.0/Adobe After Effects 25.0 Prefs.txt"
MEDIA_CACHE_FILES = b"Library/Application Support/Adobe/Common/Media Cache Files"
PEAK_FILES = b"Library/Application Support/Adobe/Common/Peak Files"
FOLDER_FLAGS = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC
IS_ROOT = os.geteuid() == 0
# Root is held to file permissions only without the capabilities that override them.
WITHOUT_OVERRIDES = ("setpriv", "--inh-caps=-all", "--bounding-set=-all", "--") if IS_ROOT else ()
# The promised wait for the backend's answer, and what a loaded machine may add to the whole command.
REPORT_WAIT_SECONDS = 5
MARGIN_SECONDS = 5
# Far above what a clear needs (tens of megabytes), with room for AddressSanitizer's quarantine.
RESIDENT_LIMIT = 512 * MIB
# A command still running after this long is taken to hang; a loaded machine may need much of it.
HANG_SECONDS = 300


class Skip(Exception):
    pass


def as_bytes(path):
    return os.fsencode(path)


def shown(data, limit=200):
    """A path or an output, printable, its middle left out when long (the ends tell most)."""
    text = repr(data)
    return text if len(text) <= limit else f"{text[:limit // 2]} ... {text[-limit // 2:]} ({len(text)} characters)"


class Folder:
    """An open folder of a fixture; builds below it by single names, so any depth and length work."""

    def __init__(self, fd):
        self.fd = fd

    def folder(self, name, mode=0o755):
        os.mkdir(name, mode, dir_fd=self.fd)
        return Folder(os.open(name, FOLDER_FLAGS, dir_fd=self.fd))

    def file(self, name, size=0):
        fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644, dir_fd=self.fd)
        os.ftruncate(fd, size)  # sparse: the logical size counts, no blocks are written
        os.close(fd)
        return size

    def close(self):
        os.close(self.fd)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Fixture:
    """One case's folder: `home` is the HOME that vantora sees, `elsewhere` lies outside every cache."""

    def __init__(self, base):
        self.base = base
        self.home = base + b"/home"
        self.elsewhere = base + b"/elsewhere"
        os.mkdir(self.home)
        os.mkdir(self.elsewhere)

    def at(self, path):
        path = as_bytes(path)
        return path if path.startswith(b"/") else self.home + b"/" + path

    def folder(self, path, mode=0o755):
        full = self.at(path)
        os.makedirs(full, exist_ok=True)
        os.chmod(full, mode)
        return full

    def file(self, path, size=0, content=None):
        full = self.at(path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            if content is None:
                out.truncate(size)
            else:
                out.write(content)
        return os.lstat(full).st_size

    def link(self, path, target):
        full = self.at(path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(as_bytes(target), full)
        return full

    def opened(self, path):
        return Folder(os.open(self.folder(path), FOLDER_FLAGS))

    def install(self, application):
        self.folder(b"Applications/" + as_bytes(application))


def entries(path, prune=lambda relative: False):
    """(relative path, lstat, parent descriptor, name) for everything below `path`, folders before
    their contents, never following a link; by descriptors, so depth and length do not matter."""
    pending = [(os.open(path, FOLDER_FLAGS), b"")]
    try:
        while pending:
            fd, relative = pending.pop()
            try:
                for name in sorted(os.fsencode(n) for n in os.listdir(fd)):
                    below = relative + b"/" + name if relative else name
                    info = os.stat(name, dir_fd=fd, follow_symlinks=False)
                    yield below, info, fd, name
                    if stat.S_ISDIR(info.st_mode) and not prune(below):
                        pending.append((os.open(name, FOLDER_FLAGS, dir_fd=fd), below))
            finally:
                os.close(fd)
    finally:
        for fd, _ in pending:
            os.close(fd)


def fingerprint(info, fd, name):
    kind = stat.S_IFMT(info.st_mode)
    if stat.S_ISREG(info.st_mode):
        file = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=fd)
        with os.fdopen(file, "rb") as content:
            return kind, info.st_mode, info.st_size, hashlib.file_digest(content, "sha256").hexdigest()
    if stat.S_ISLNK(info.st_mode):
        return kind, os.readlink(name, dir_fd=fd)
    return kind, info.st_mode, info.st_rdev


def snapshot_outside(fixture, cleared):
    """Every entry of the fixture except what lies inside the cleared folders, with its contents."""
    inside = {os.path.relpath(root, fixture.base) for root in cleared}
    return {relative: fingerprint(info, fd, name)
            for relative, info, fd, name in entries(fixture.base, prune=lambda relative: relative in inside)}


def contents_left(root, limit=40):
    """What is left inside a cache folder: relative paths, at most `limit` of them."""
    found = set()
    for relative, *_ in entries(root):
        found.add(relative)
        if len(found) >= limit:
            break
    return found


def regular_bytes_and_count(root):
    sizes = [info.st_size for _, info, _, _ in entries(root) if stat.S_ISREG(info.st_mode)]
    return sum(sizes), len(sizes)


def read_all(file):
    file.seek(0)
    return file.read()


@dataclasses.dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    seconds: float
    resident: int  # peak resident bytes
    killed: bool


def run(argv, env, timeout, kill_when=None):
    """Runs `argv` in its own session; kills it once `kill_when(stderr so far)` holds, or at `timeout`."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.monotonic()
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env,
                                   start_new_session=True)
        killed = False
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if not killed and (time.monotonic() - started > timeout or (kill_when and kill_when(read_all(err)))):
                os.killpg(process.pid, signal.SIGKILL)
                killed = True
            time.sleep(0.001)
        process.returncode = os.waitstatus_to_exitcode(status)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)  # anything the command left behind in its session
        return Run(process.returncode, read_all(out), read_all(err), time.monotonic() - started, usage.ru_maxrss * KIB,
                   killed)


class Backend:
    """A purge-history backend on 127.0.0.1 that misbehaves: `flood` answers 100 MB of "[",
    `silent` reads the request and never answers."""

    def __init__(self, mode):
        self.mode = mode
        self.requests = 0
        self.stopping = threading.Event()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.1)
        self.origin = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        self.threads = [threading.Thread(target=self.accept)]
        self.threads[0].start()

    def accept(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except TimeoutError:
                continue
            thread = threading.Thread(target=self.serve, args=(connection,))
            self.threads.append(thread)
            thread.start()

    def serve(self, connection):
        with connection:
            connection.settimeout(0.1)
            request = b""
            while b"\r\n\r\n" not in request and not self.stopping.is_set():
                with contextlib.suppress(TimeoutError):
                    chunk = connection.recv(65536)
                    if not chunk:
                        return
                    request += chunk
            self.requests += 1
            if self.mode == "flood":
                with contextlib.suppress(OSError):
                    connection.settimeout(10)
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       b"Content-Length: %d\r\n\r\n" % (100 * MIB))
                    for _ in range(100):
                        connection.sendall(b"[" * MIB)
            self.stopping.wait()

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()
        self.listener.close()


class GrowingFile:
    """Appends to a cache file through its own descriptor while the clear runs."""

    def __init__(self, path, size):
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
        os.write(self.fd, b"g" * size)
        self.initial = size
        self.final = size

    @contextlib.contextmanager
    def growing(self):
        stop = threading.Event()

        def grow():
            while not stop.is_set() and self.final < 64 * MIB:
                self.final += os.write(self.fd, b"g" * (64 * KIB))
                time.sleep(0.002)

        writer = threading.Thread(target=grow)
        writer.start()
        try:
            yield
        finally:
            stop.set()
            writer.join()
            os.close(self.fd)


@dataclasses.dataclass
class Expect:
    # Every row of the scan (application name or SHARED) with its cache folders and their sizes.
    items: dict
    clear: tuple = ("--all",)
    status: int = 0
    # Bytes removed: a number, or a function giving the accepted (lowest, highest) after the clear;
    # by default the sizes of the cleared folders (after a killed clear: what it left).
    removed: object = None
    remaining: object = 0  # a number, or a function giving the accepted (lowest, highest)
    in_use: int = 0  # files kept because a program held them open
    # What stays inside a cleared folder (paths relative to it); every other one ends up empty.
    left: dict = dataclasses.field(default_factory=dict)
    # The items that are some files in a folder rather than the folder: folder -> the names of the
    # files that go. Nothing else in such a folder may change.
    file_sets: dict = dataclasses.field(default_factory=dict)
    closed: tuple = ()  # folders opened again after the commands, so that the harness can look inside
    # Each scan warning, and each problem line of the clear, begins with one of these paths and
    # each path begins at least one of them.
    warnings: tuple = ()
    problems: tuple = ()
    wrap: tuple = ()  # runs both commands inside: limits, dropped privileges, a mount namespace
    backend: str = None  # a misbehaving backend the clear reports to (Backend's modes)
    seconds: float = HANG_SECONDS
    while_clearing: Callable = contextlib.nullcontext
    kill_first_clear: bool = False
    # A second, identical clear runs at the same time and must end with the same status.
    twin_clear: bool = False


def surroundings(fx):
    """What every home has besides its caches: After Effects installed, a document, and a file
    elsewhere."""
    fx.install("Adobe After Effects 2025")
    fx.file("Documents/project.aep", content=b"the user's work")
    fx.file(fx.elsewhere + b"/precious", content=b"not a cache")


def nul_in_preference_folder(fx):
    surroundings(fx)
    ae = fx.file(AE_CACHE + b"/25.0/a.bin", 1000)
    fx.file("Disk Cache - x/held.bin", 2000)
    fx.file(AE_PREFS, content=b'["Disk Cache Controls"]\n"Folder" = "' + fx.home + b'\0"\n"Max Size" = "20"\n')
    return Expect({AE: {fx.at(AE_CACHE): ae}}, clear=("--app", "ae"), warnings=(fx.at(AE_PREFS),))


def deep_tree_under_descriptor_limit(fx):
    surroundings(fx)
    total = 0
    level = fx.opened(AE_CACHE)
    for depth in range(3000):
        total += level.file(b"f", depth % 97 + 1)
        deeper = level.folder(b"%03d" % (depth % 1000) * 85)  # 255 bytes
        level.close()
        level = deeper
    level.close()
    return Expect({AE: {fx.at(AE_CACHE): total}}, wrap=("prlimit", "--nofile=64:64", "--"))


def paths_beyond_path_max(fx):
    surroundings(fx)
    total = 0
    level = fx.opened(AE_CACHE)
    for depth in range(30):  # about 6,000 bytes of path at the bottom
        total += level.file(b"f", depth + 1)
        for side in range(30 if depth >= 18 else 0):  # where the path nears PATH_MAX, folders to share out
            with level.folder(b"%02d" % side * 100) as leaf:
                total += leaf.file(b"leaf", side + 5)
        deeper = level.folder(b"d" * 200)
        level.close()
        level = deeper
    level.close()
    return Expect({AE: {fx.at(AE_CACHE): total}})


def folder_with_200000_entries(fx):
    surroundings(fx)
    with fx.opened(AE_CACHE + b"/many") as many:
        total = sum(many.file(b"%06d" % n, n % 10) for n in range(200_000))
    return Expect({AE: {fx.at(AE_CACHE): total}})


def odd_names(fx):
    surroundings(fx)
    odd_root = AE_CACHE + b" \xff\n--all"
    names = [b"line\nbreak", b"-rf", b"--all", b"\xff\xfe", b"\xc3(", b"\x1b[31mred", b" ", b"\\", b"n" * 255,
             b"\xe2\x80\xae-right-to-left"]
    sizes = {}
    for root in (AE_CACHE, odd_root):
        # Each name as a file, and again inside a folder named after it.
        sizes[fx.at(root)] = sum(fx.file(root + b"/" + name, number + 1) +
                                 fx.file(root + b"/" + name[:250] + b".d/" + name, 100)
                                 for number, name in enumerate(names))
    return Expect({AE: sizes})


def special_files(fx):
    surroundings(fx)
    size = fx.file(AE_CACHE + b"/plain.bin", 4096)
    os.mkfifo(fx.at(AE_CACHE + b"/fifo"))
    os.mknod(fx.at(AE_CACHE + b"/socket"), stat.S_IFSOCK | 0o644)
    if IS_ROOT:  # devices need the privilege to make them; reading either would never end
        os.mknod(fx.at(AE_CACHE + b"/zero"), stat.S_IFCHR | 0o644, os.makedev(1, 5))
        os.mknod(fx.at(AE_CACHE + b"/loop"), stat.S_IFBLK | 0o644, os.makedev(7, 0))
    return Expect({AE: {fx.at(AE_CACHE): size}})


def hard_link_to_outside(fx):
    surroundings(fx)
    outside = fx.file(fx.elsewhere + b"/linked.bin", content=b"o" * 3000)
    fx.folder(AE_CACHE)
    os.link(fx.elsewhere + b"/linked.bin", fx.at(AE_CACHE + b"/linked.bin"))
    os.link(fx.at("Documents/project.aep"), fx.at(AE_CACHE + b"/project.aep"))
    inside = fx.file(AE_CACHE + b"/own.bin", 500)
    return Expect({AE: {fx.at(AE_CACHE): outside + inside + len(b"the user's work")}})


def links_out_of_cache(fx):
    surroundings(fx)
    fx.folder(fx.elsewhere + b"/folder")
    fx.file(fx.elsewhere + b"/folder/inside.bin", content=b"keep me")
    size = fx.file(AE_CACHE + b"/real.bin", 700)
    for name, target in [(b"to-folder", fx.elsewhere + b"/folder"), (b"to-file", fx.elsewhere + b"/precious"),
                         (b"to-home", fx.home), (b"to-root", b"/"), (b"relative", b"../../../../Documents"),
                         (b"up", b".."), (b"dangling", fx.elsewhere + b"/missing"), (b"loop", b"loop")]:
        fx.link(AE_CACHE + b"/" + name, target)
    fx.link(AE_CACHE + b"/sub/to-folder", fx.elsewhere + b"/folder")
    return Expect({AE: {fx.at(AE_CACHE): size}})


def cache_root_is_link(fx):
    surroundings(fx)
    for root in (AE_CACHE, MEDIA_CACHE_FILES):
        target = fx.elsewhere + b"/" + os.path.basename(root)
        fx.file(target + b"/held.bin", 900)
        fx.link(root, target)
    fx.link(PEAK_FILES, fx.home)
    real = b"Library/Caches/com.adobe.AfterEffects.2025"
    size = fx.file(real + b"/c.bin", 300)
    return Expect({AE: {fx.at(real): size}, SHARED: {}})


def bind_mount_inside_cache(fx):
    if not IS_ROOT:
        raise Skip("mounting needs root")
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        raise Skip("this machine does not permit a private mount namespace")
    surroundings(fx)
    size = fx.file(AE_CACHE + b"/plain.bin", 1234)
    mount_point = fx.folder(AE_CACHE + b"/mounted")
    fx.file(fx.elsewhere + b"/mounted/inside.bin", content=b"on the mounted side")
    # The mount exists only in the namespace of each command, so nothing outlives the case.
    mount = ("unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh", fx.elsewhere + b"/mounted", mount_point)
    # Not entered, and said so: the clear's problem lines name the mount too, since it was not cleared.
    return Expect({AE: {fx.at(AE_CACHE): size}}, wrap=mount, warnings=(mount_point,), status=1,
                  problems=(mount_point,), left={fx.at(AE_CACHE): {b"mounted"}})


def backend_case(mode):
    def build(fx):
        surroundings(fx)
        size = fx.file(AE_CACHE + b"/a.bin", 2048)
        return Expect({AE: {fx.at(AE_CACHE): size}}, clear=("--app", "ae"), backend=mode,
                      seconds=REPORT_WAIT_SECONDS + MARGIN_SECONDS)

    return build


def settings_case(text):
    def build(fx):
        surroundings(fx)
        fx.file(".config/vantora/settings.json", content=text)
        size = fx.file(AE_CACHE + b"/a.bin", 4000)
        return Expect({AE: {fx.at(AE_CACHE): size}})

    return build


def inaccessible_folder(mode):
    """A folder that the unprivileged user may not list (mode 0) or may list but not enter (0644)."""

    def build(fx):
        surroundings(fx)
        size = fx.file(AE_CACHE + b"/open.bin", 600)
        fx.file(AE_CACHE + b"/closed/held.bin", 100)
        closed = fx.at(AE_CACHE + b"/closed")
        os.chmod(closed, mode)
        if subprocess.run([*WITHOUT_OVERRIDES, "test", "-e", closed + b"/held.bin"]).returncode == 0:
            raise Skip("file permissions are not enforced here, even without capabilities")
        return Expect({AE: {fx.at(AE_CACHE): size}}, status=1, removed=size, warnings=(closed,), problems=(closed,),
                      left={fx.at(AE_CACHE): {b"closed", b"closed/held.bin"}}, closed=(closed,),
                      wrap=WITHOUT_OVERRIDES)

    return build


def file_grows_while_cleared(fx):
    """A log written while the clear runs is held open by its writer: it stays, and is counted as
    left at whatever length the verification found."""
    surroundings(fx)
    fixed = fx.file(AE_CACHE + b"/steady.bin", 5000)
    grower = GrowingFile(fx.at(AE_CACHE + b"/growing.log"), 1000)
    return Expect({AE: {fx.at(AE_CACHE): fixed + grower.initial}}, while_clearing=grower.growing, removed=fixed,
                  remaining=lambda: (grower.initial, grower.final), in_use=1,
                  left={fx.at(AE_CACHE): {b"growing.log"}})


def grouped_files(fx, groups):
    """`groups` folders of 1,000 small files in the After Effects cache; their total size."""
    total = 0
    with fx.opened(AE_CACHE) as cache:
        for group in range(groups):
            with cache.folder(b"g%02d" % group) as folder:
                total += sum(folder.file(b"%04d" % n, n + 1) for n in range(1000))
    return total


def killed_midway_then_run_again(fx):
    surroundings(fx)
    return Expect({AE: {fx.at(AE_CACHE): grouped_files(fx, 50)}}, kill_first_clear=True)


def file_named_like_a_cache(fx):
    """A crash log where a cache folder is expected: it is no cache, and is never cleared."""
    surroundings(fx)
    fx.file(b"Library/Caches/Adobe/After Effects 2025 crash.log", 4_800_000)
    fx.file(b"Library/Caches/com.adobe.AfterEffects.log", 1000)
    size = fx.file(AE_CACHE + b"/25.0/a.bin", 2000)
    return Expect({AE: {fx.at(AE_CACHE): size}})


def wine_registry(app_data, local_app_data):
    """A user.reg whose Explorer shell folders are these Windows paths (bytes, backslashes doubled)."""
    def escaped(path):
        return path.replace(b"\\", b"\\\\")
    return (b"WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
            b"Shell Folders] 1700000000\n\"AppData\"=\"" + escaped(app_data) + b"\"\n\"Local AppData\"=\"" +
            escaped(local_app_data) + b"\"\n")


def wine_prefix_leading_out(fx):
    """A Wine prefix whose registry, drives and profile folders lead out of it: only the one cache
    folder that really lies inside it is cleared."""
    surroundings(fx)
    prefix = b".wine"
    users = prefix + b"/drive_c/users"
    fx.folder(prefix + b"/drive_c/Program Files/Adobe/Adobe Photoshop 2024")
    fx.link(prefix + b"/dosdevices/c:", b"../drive_c")
    fx.link(prefix + b"/dosdevices/z:", b"/")
    # The registry names profile folders outside the prefix, through the Z: drive.
    outside = fx.elsewhere.replace(b"/", b"\\")
    fx.file(prefix + b"/user.reg", content=wine_registry(b"Z:" + outside + b"\\roaming", b"Z:" + outside + b"\\local"))
    fx.file(fx.elsewhere + b"/roaming/Adobe/Common/Media Cache Files/outside.cfa", content=b"x" * 4000)
    fx.file(fx.elsewhere + b"/local/Adobe/InDesign/Version 19.0/en_US/Caches/TypeSupport/t", content=b"t" * 10)
    # One user's Adobe folder and another's profile are links out of drive_c.
    fx.link(users + b"/alice/AppData/Roaming/Adobe", fx.elsewhere + b"/roaming/Adobe")
    fx.link(users + b"/carol", fx.elsewhere)
    # A drive that is the root is no place to discover caches, only one the user chose for a disk cache.
    fx.file(users + b"/bob/AppData/Roaming/Adobe/After Effects/24.0/Adobe After Effects 24.0 Prefs.txt",
            content=b'["Disk Cache Controls"]\n\t"Folder" = "Z:\\"\n')
    fx.link(users + b"/bob/AppData/Local/Adobe/InDesign", fx.elsewhere + b"/local/Adobe/InDesign")
    media = users + b"/bob/AppData/Roaming/Adobe/Common/Media Cache Files"
    size = fx.file(media + b"/own.cfa", 600)
    fx.link(media + b"/to-root", b"/")
    fx.link(media + b"/to-elsewhere", fx.elsewhere)
    return Expect({AE: {}, "Photoshop": {}, SHARED: {fx.at(media): size}})


def wine_scratch_files(fx):
    """Photoshop's scratch files in a Wine prefix's TEMP folder, which holds their names on other
    things too (a link to a file outside, a fifo, a socket, a folder) and 100,000 other files: only
    the scratch files go."""
    surroundings(fx)
    prefix = b".wine"
    fx.folder(prefix + b"/drive_c/Program Files/Adobe/Adobe Photoshop 2024")
    fx.link(prefix + b"/dosdevices/c:", b"../drive_c")
    fx.file(prefix + b"/user.reg", content=wine_registry(b"C:\\users\\alice\\AppData\\Roaming",
                                                         b"C:\\users\\alice\\AppData\\Local"))
    fx.folder(prefix + b"/drive_c/users/alice/AppData/Roaming")
    temp = prefix + b"/drive_c/users/alice/AppData/Local/Temp"
    scratch = {b"Photoshop Temp12345": 3_000_000, b"~PST0001.tmp": 5000, b"photoshop temp2": 1}
    size = sum(fx.file(temp + b"/" + name, length) for name, length in scratch.items())
    fx.link(temp + b"/~PST0002.tmp", fx.elsewhere + b"/precious")
    os.mkfifo(fx.at(temp + b"/Photoshop Temp1"))
    os.mknod(fx.at(temp + b"/~PST0003.tmp"), stat.S_IFSOCK | 0o644)
    fx.file(temp + b"/Photoshop Temp folder/~PST0004.tmp", 100)
    with fx.opened(temp) as folder:
        for n in range(100_000):
            folder.file(b"other%06d.tmp" % n, n % 10)
    return Expect({AE: {}, "Photoshop": {fx.at(temp): size}}, file_sets={fx.at(temp): set(scratch)})


def two_clears_at_once(fx):
    """Two clears of one home at once: what the other one removed first is no problem for either."""
    surroundings(fx)
    total = grouped_files(fx, 20)
    return Expect({AE: {fx.at(AE_CACHE): total}}, removed=lambda: (0, total), twin_clear=True)


@dataclasses.dataclass
class Case:
    name: str
    build: Callable


CASES = [
    Case("a NUL in the After Effects disk-cache folder preference", nul_in_preference_folder),
    Case("a tree 3,000 levels deep under a limit of 64 descriptors", deep_tree_under_descriptor_limit),
    Case("paths far beyond PATH_MAX in a branching tree", paths_beyond_path_max),
    Case("one folder with 200,000 entries", folder_with_200000_entries),
    Case("names with newlines, dashes, invalid UTF-8 and 255 bytes", odd_names),
    Case("fifo, socket and device nodes", special_files),
    Case("hard links to files outside", hard_link_to_outside),
    Case("links out of the cache", links_out_of_cache),
    Case("cache roots that are links", cache_root_is_link),
    Case("a bind mount inside a cache folder", bind_mount_inside_cache),
    Case("a backend that answers 100 MB", backend_case("flood")),
    Case("a backend that never answers", backend_case("silent")),
    Case("settings with a number out of range", settings_case(b'{"n": 1e999, "userId": "u"}')),
    Case("settings nested 100,000 levels deep", settings_case(b"[" * 100_000 + b"]" * 100_000)),
    Case("settings that are not UTF-8", settings_case(b'{"backendBaseURL": "http://127.0.0.1:9", "userId": "\xfe"}')),
    Case("an unreadable folder", inaccessible_folder(0)),
    Case("an unsearchable folder", inaccessible_folder(0o644)),
    Case("a file that grows while it is cleared", file_grows_while_cleared),
    Case("a clear killed midway, then run again", killed_midway_then_run_again),
    Case("a file where a cache folder is expected", file_named_like_a_cache),
    Case("two clears of one home at once", two_clears_at_once),
    Case("a Wine prefix leading out of itself", wine_prefix_leading_out),
    Case("Photoshop scratch files among other things in a Wine TEMP folder", wine_scratch_files),
]


class Checker:
    def __init__(self):
        self.failures = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}: got {shown(actual, 600)}, expected {shown(expected, 600)}")

    def true(self, what, condition):
        if not condition:
            self.failures.append(what)


def text(path):
    return as_bytes(path).decode("utf-8", "replace")  # as JSON output shows bytes that are not UTF-8


def check_named(checker, what, lines, paths):
    """Each line begins with one of `paths` followed by ": " or "/"; each path begins at least one line."""
    prefixes = [text(path) for path in paths]
    unexpected = [line for line in lines
                  if not any(line.startswith(prefix + ": ") or line.startswith(prefix + "/") for prefix in prefixes)]
    checker.true(f"{what}: {len(unexpected)} unexpected lines, the first {shown(unexpected[:1])}", not unexpected)
    for prefix in prefixes:
        checker.true(f"{what}: no line names {shown(prefix)}", any(line.startswith(prefix) for line in lines))


def check_no_sanitizer_report(checker, what, result):
    # In a sanitizer build the report goes to standard error; the exit status alone may look expected.
    report = next((line for line in result.stderr.splitlines() if b"Sanitizer" in line or b"runtime error:" in line),
                  None)
    checker.true(f"{what}: sanitizer report {shown(report)}", report is None)


def parse_json(checker, what, result):
    try:
        return json.loads(result.stdout)
    except ValueError as error:
        checker.failures.append(f"{what}: no JSON ({error}); exit status {result.status}; "
                                f"stderr {shown(result.stderr[-600:], 700)}")
        return None


def scan_rows(state):
    rows = {app["appName"]: {item["path"]: item["size"] for item in app["cacheItems"]} for app in state["apps"]}
    if state["sharedCaches"]:
        rows[SHARED] = {item["path"]: item["size"] for item in state["sharedCaches"]}
    return rows


def cleared_rows(expect):
    kind = expect.clear[0]
    if kind == "--shared":
        return [SHARED]
    if kind == "--app":
        return [AE]
    return list(expect.items)


def check_scan(checker, scan, expect):
    checker.equal("scan exit status", scan.status, 0)
    check_no_sanitizer_report(checker, "scan", scan)
    state = parse_json(checker, "scan", scan)
    if state is None:
        return
    expected = {row: {text(path): size for path, size in items.items()}
                for row, items in expect.items.items() if items or row != SHARED}
    checker.equal("scanned cache folders and sizes", scan_rows(state), expected)
    check_named(checker, "scan warnings", state["scanWarnings"], expect.warnings)


def check_clear(checker, clear, expect, removed):
    """Checks one clear's outcome; tells whether it ran (False: it found nothing to clear)."""
    checker.equal("clear exit status", clear.status, expect.status)
    check_no_sanitizer_report(checker, "clear", clear)
    checker.true(f"the clear took {clear.seconds:.1f} s, more than {expect.seconds} s", clear.seconds <= expect.seconds)
    checker.true(f"the clear's resident size reached {clear.resident // MIB} MB", clear.resident <= RESIDENT_LIMIT)
    result = parse_json(checker, "clear", clear)
    if result is None:
        return True
    progress = result["progress"]
    check_bytes(checker, "removed", progress["removedBytes"], removed)
    # Of two clears at once, one may look for the caches only after the other emptied them: it
    # finds nothing to clear, so it neither removes nor verifies anything.
    found_nothing = expect.twin_clear and progress["phase"] == "idle" and progress["remainingBytes"] is None
    if found_nothing:
        checker.equal("removed bytes of a clear that found nothing", progress["removedBytes"], 0)
        return False
    check_bytes(checker, "remaining", progress["remainingBytes"], expect.remaining)
    checker.equal("files in use", progress["inUseFiles"], expect.in_use)
    check_named(checker, "clear problems", result["purgeErrors"], expect.problems)
    return True


def check_bytes(checker, what, actual, expected):
    """`expected` is a number, or a function giving the accepted (lowest, highest)."""
    if callable(expected):
        low, high = expected()
        checker.true(f"{what} {actual} bytes, expected {low} to {high}", low <= actual <= high)
    else:
        checker.equal(f"{what} bytes", actual, expected)


def kill_clear_midway(checker, command, env, expect, cleared):
    """Kills a clear once it has begun removing; gives the bytes it left behind."""
    files = sum(regular_bytes_and_count(root)[1] for root in cleared)
    # Killed once its progress shows a removed file.
    first = run(command + ["clear"] + list(expect.clear), env, timeout=HANG_SECONDS,
                kill_when=lambda err: re.search(rb"Clearing .* [1-9][0-9]*/[0-9]+ files", err))
    left_bytes, left_files = map(sum, zip(*(regular_bytes_and_count(root) for root in cleared)))
    checker.true(f"the first clear was not killed midway (exit status {first.status}, {left_files} of {files} "
                 "files left)", first.killed and 0 < left_files < files)
    return left_bytes


def check_folders(checker, fx, expect, cleared, before):
    for folder in expect.closed:
        os.chmod(folder, 0o755)
    for root in cleared:
        remains = os.path.isdir(root) and not os.path.islink(root)
        checker.true(f"the cache folder {shown(root)} is gone", remains)
        if remains:
            checker.equal(f"left inside {shown(root)}", contents_left(root), expect.left.get(root, set()))
    after = snapshot_outside(fx, cleared)
    changed = sorted(path for path in set(before) | set(after) if before.get(path) != after.get(path))
    gone = {os.path.relpath(folder + b"/" + name, fx.base) for folder, names in expect.file_sets.items()
            for name in names}
    unexpected = [path for path in changed if path not in gone]
    checker.true(f"{len(unexpected)} entries outside the cleared folders changed: "
                 + ", ".join(shown(path, 120) for path in unexpected[:5]), not unexpected)
    left = sorted(path for path in gone if path in after)
    checker.true("files of a cleared set left: " + ", ".join(shown(path, 120) for path in left[:5]), not left)


class Concurrent:
    """A command run on a thread of its own; `result` once the `with` block has ended."""

    def __init__(self, argv, env, timeout):
        self.result = None
        self.thread = threading.Thread(target=lambda: setattr(self, "result", run(argv, env, timeout)))


@contextlib.contextmanager
def concurrently(argv, env, timeout, wanted):
    """Runs `argv` alongside the block when `wanted` (and yields it), else yields None."""
    if not wanted:
        yield None
        return
    twin = Concurrent(argv, env, timeout)
    twin.thread.start()
    try:
        yield twin
    finally:
        twin.thread.join()


def run_case(case, vantora, workspace):
    fx = Fixture(tempfile.mkdtemp(prefix="case-", dir=workspace).encode())
    expect = case.build(fx)
    cleared = [path for row in cleared_rows(expect) for path in expect.items.get(row, {})
               if path not in expect.file_sets]
    removed = expect.removed
    if removed is None:
        removed = sum(size for row in cleared_rows(expect) for size in expect.items.get(row, {}).values())
    env = {"PATH": os.environ["PATH"], "HOME": fx.home, "XDG_CONFIG_HOME": fx.home + b"/.config",
           "LC_ALL": "C.UTF-8"}
    command = list(expect.wrap) + [vantora]
    checker = Checker()
    with contextlib.ExitStack() as stack:
        if expect.backend:
            backend = Backend(expect.backend)
            stack.callback(lambda: checker.true("the backend heard no report", backend.requests >= 1))
            stack.callback(backend.stop)
            fx.file(".config/vantora/settings.json",
                    content=json.dumps({"backendBaseURL": backend.origin, "userId": "hostile"}).encode())
        before = snapshot_outside(fx, cleared)
        check_scan(checker, run(command + ["scan", "--json"], env, timeout=HANG_SECONDS), expect)
        if expect.kill_first_clear:
            removed = kill_clear_midway(checker, command, env, expect, cleared)
        clear_command = command + ["clear"] + list(expect.clear) + ["--json"]
        with expect.while_clearing(), concurrently(clear_command, env, expect.seconds, expect.twin_clear) as twin:
            clear = run(clear_command, env, timeout=expect.seconds)
        ran = check_clear(checker, clear, expect, removed)
        if twin:
            twin_ran = check_clear(checker, twin.result, expect, removed)
            checker.true("neither of two clears at once found anything to clear", ran or twin_ran)
    check_folders(checker, fx, expect, cleared, before)
    return checker.failures


def roomy_memory_folder():
    """/dev/shm when it can hold the fixtures (hundreds of thousands of entries build several times
    faster in memory), else the default temporary folder."""
    try:
        shm = os.statvfs("/dev/shm")
    except OSError:
        return None
    return "/dev/shm" if os.access("/dev/shm", os.W_OK) and shm.f_bavail * shm.f_frsize >= 1024 * MIB else None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    vantora = os.path.abspath(sys.argv[1])
    chosen = [case for case in CASES if len(sys.argv) == 2 or case.name in sys.argv[2:]]
    # The harness's own walks hold a descriptor for every folder found and not yet listed.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    failed = []
    workspace = tempfile.mkdtemp(prefix="vantora-hostile-", dir=roomy_memory_folder())
    try:
        for case in chosen:
            started = time.monotonic()
            try:
                failures = run_case(case, vantora, workspace)
            except Skip as reason:
                print(f"SKIP  {case.name}: {reason}", flush=True)
                continue
            except Exception:
                failures = [traceback.format_exc()]
            verdict = "FAIL" if failures else "ok  "
            print(f"{verdict}  {case.name} ({time.monotonic() - started:.1f} s)", flush=True)
            for failure in failures:
                print(f"        {failure}", flush=True)
            if failures:
                failed.append(case.name)
    finally:
        # Permissions back first, so that an unprivileged run can remove what it made; rm copes with any depth.
        subprocess.run(["chmod", "-R", "u+rwx", workspace], stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", "--one-file-system", workspace])
    print(f"{len(chosen) - len(failed)} of {len(chosen)} cases passed" if not failed else
          f"failed: {', '.join(failed)}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
