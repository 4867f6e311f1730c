"""A desktop session as a user would have it: an ordinary user made for the test (compositors
refuse root), a home folder, a runtime folder and a session bus of its own (dbus-run-session).
Everything of the session runs as that user, each program in its own process group; on the way
out every process of the user is ended and the user removed."""

import os
import pwd
import shutil
import signal
import subprocess
import time
from pathlib import Path

from harness import Failure, Processes, started_with_line, wait_for


class UserSession:
    def __init__(self, work, home):
        """`work` is a folder for this session (made here); `home` the user's home folder, which
        the caller may have filled already."""
        self.work = Path(work)
        self.home = Path(home)
        self.logs = self.work / "logs"
        self.processes = Processes()
        self.user = None
        self.env = None

    # --- lifetime ------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.open()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def open(self):
        self.work.mkdir(parents=True, exist_ok=True)
        os.chmod(self.work, 0o755)
        name = f"vtdesk{os.getpid()}"
        made = subprocess.run(["useradd", "-M", "-U", "-d", str(self.home), "-s", "/bin/sh", name],
                              capture_output=True, text=True, timeout=30)
        if made.returncode != 0:
            raise Failure(f"useradd {name} failed: {made.stderr.strip()}")
        self.user = pwd.getpwnam(name)
        self.home.mkdir(parents=True, exist_ok=True)
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700)
        self.logs.mkdir()
        self.scratch = self.work / "scratch"  # where the user's tools write files for the test
        self.scratch.mkdir()
        for path in (self.home, runtime, self.logs, self.scratch):
            self.give(path)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": str(self.home),
            "USER": name,
            "LOGNAME": name,
            "SHELL": "/bin/sh",
            "XDG_RUNTIME_DIR": str(runtime),
            "LANG": "C.UTF-8",
            "GVFS_DISABLE_FUSE": "1",  # no file system mounted in the runtime folder
        }
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_session_bus()

    def close(self):
        self.processes.end_all()
        if self.user is None:
            return
        # Whatever the session's programs started on their own (bus-activated services, a
        # compositor's helpers) belongs to the user and ends with it.
        for _ in range(50):
            left = self.user_processes()
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)
        # A file system mounted by the session (FUSE) would keep its folder from being removed.
        for line in open("/proc/mounts"):
            mount_point = line.split()[1]
            if mount_point.startswith(str(self.work) + "/"):
                subprocess.run(["umount", "-l", mount_point], capture_output=True, timeout=30)
        subprocess.run(["userdel", self.user.pw_name], capture_output=True, timeout=30)
        self.user = None

    def user_processes(self):
        pids = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    if entry.stat().st_uid == self.user.pw_uid:
                        pids.append(int(entry.name))
                except FileNotFoundError:
                    pass
        return pids

    def give(self, path):
        """Hands a file or a folder tree made by the test over to the session's user."""
        os.chown(path, self.user.pw_uid, self.user.pw_gid)
        if Path(path).is_dir() and not Path(path).is_symlink():
            for root, folders, files in os.walk(path):
                for name in folders + files:
                    os.lchown(os.path.join(root, name), self.user.pw_uid, self.user.pw_gid)

    def start_session_bus(self):
        def start(write_fd):
            script = f'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS" >&{write_fd}; exec {write_fd}>&-; exec sleep 86400'
            self.launch("session-bus", ["dbus-run-session", "--", "sh", "-c", script], pass_fds=[write_fd])

        return started_with_line(start, "dbus-run-session starting a session bus")

    # --- programs of the session ---------------------------------------------------------------

    def launch(self, name, argv, env=None, **options):
        """Starts a program of the session as its user; its output goes to logs/<name>.log."""
        log = open(self.logs / f"{name}.log", "ab")
        try:
            return self.processes.start(argv, user=self.user, env=env or self.env, stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=subprocess.STDOUT, cwd=self.home, **options)
        finally:
            log.close()

    def log(self, name):
        path = self.logs / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def run(self, *argv, check=True, timeout=20, env=None):
        """Runs a tool of the session as its user and returns what it printed."""
        try:
            result = subprocess.run(argv, env=env or self.env, capture_output=True, text=True, timeout=timeout,
                                    user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[], cwd=self.home)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout} s")
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def wait_for_bus_name(self, name, timeout=30):
        def owned():
            answer = self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name,
                              check=False)
            return "true" in answer

        wait_for(f"{name} on the session bus", owned, timeout=timeout, interval=0.25)

    def scratch_file(self, name):
        """A path the session's user may write, for files its tools hand to the test."""
        return self.scratch / name

    def keep(self, path, destination):
        shutil.copy(path, destination)
