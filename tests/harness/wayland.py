"""A headless GNOME Wayland session of the test's own: mutter with a virtual monitor, on a
private D-Bus session bus that listens on a path (so the program in the PC namespace reaches it),
xdg-desktop-portal and its GNOME backend started by that bus on demand, and a native Wayland
window that records the keys it gets. No X server anywhere.

    with WaylandSession("name") as session:
        program = session.start_program(pair)
        session.answer_consent(allow=True)
        recorder = session.start_key_recorder()   # the newest window takes the focus
"""

import os
import shutil
import signal
import subprocess
import tempfile

from harness import config
from harness.polling import wait_until
from harness.processes import Child, ChildOwner
from harness.program import ProgramProcess

HERE = os.path.dirname(os.path.abspath(__file__))
WAYLAND_DISPLAY = "tbx-wl"
# The helpers use GTK and AT-SPI through python3-gi, which loads in Debian's interpreter only.
DEBIAN_PYTHON = "/usr/bin/python3"

# The Wayland client's keysyms for the program's four keys.
LEFT, RIGHT, PREV, NEXT = "0xff51", "0xff53", "0x1008ff16", "0x1008ff17"
SHIFT = "0xffe1"


class WaylandSession:
    def __init__(self, name):
        self.artifacts = config.artifact_dir(os.path.join("wayland", name))
        self.runtime = tempfile.mkdtemp(prefix="tamblex-wayland-runtime-")
        os.chmod(self.runtime, 0o700)
        self.home = tempfile.mkdtemp(prefix="tamblex-wayland-home-")
        self.bus_address = f"unix:path={self.runtime}/bus"
        self.environment = {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "WAYLAND_DISPLAY": WAYLAND_DISPLAY,
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_TYPE": "wayland",
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        }
        self._children = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv, log_name, environment=None, stream="stderr"):
        child = Child(argv, stream=stream, env={**self.environment, **(environment or {})},
                      log_path=os.path.join(self.artifacts, log_name))
        self._children.append(child)
        return child

    def _start(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           f"--address={self.bus_address}", "--print-address=1"],
                          "dbus-daemon.log", stream="stdout")
        bus.output.wait_for(lambda lines: bool(lines), "the session bus to listen")
        subprocess.run(["dbus-update-activation-environment", *self.environment],
                       env=self.environment, check=True)
        self.compositor = self._spawn(
            ["mutter", "--headless", "--wayland", "--no-x11",
             f"--wayland-display={WAYLAND_DISPLAY}", "--virtual-monitor", "1280x720"],
            "mutter.log")
        subprocess.run(["gdbus", "wait", "--session", "--timeout", "30",
                        "org.gnome.Mutter.RemoteDesktop"], env=self.environment, check=True)

    def run_helper(self, argv, **kwargs):
        return subprocess.run(argv, env=self.environment, **kwargs)

    def spawn_helper(self, argv, log_name, environment=None, stream="stdout"):
        return self._spawn(argv, log_name, environment, stream)

    def start_program(self, pair, log_name="program.log", environment=None, args=()):
        """The program as a user starts it in this session, in the PC namespace."""
        return WaylandProgram(self, pair, os.path.join(self.artifacts, log_name), environment,
                              args)

    def start_key_recorder(self):
        return WaylandKeyRecorder(self)

    def answer_consent(self, allow, timeout=60):
        """Answers the portal's dialog as a person would, over the accessibility bus."""
        self.run_helper([DEBIAN_PYTHON, os.path.join(HERE, "consentdialog.py"),
                         "allow" if allow else "cancel", str(timeout)],
                        check=True, timeout=timeout + 30)

    def close(self):
        # Services the bus started outlive it: everything that carries this session's runtime
        # directory is asked to end (the document portal then unmounts its FUSE folder there),
        # then killed; then the compositor and the bus go.
        pids = self._session_pids()
        self._signal(pids, signal.SIGTERM)
        try:
            wait_until(lambda: not any(os.path.exists(f"/proc/{pid}") and not _zombie(pid)
                                       for pid in pids),
                       "the session's services to end", timeout=10)
        except TimeoutError:
            pass
        self._signal(self._session_pids(), signal.SIGKILL)
        for child in reversed(self._children):
            child.close()
        self._children.clear()
        # A mount a killed service left behind (the document portal's) must not outlive the test.
        for mount_point in self._mounts():
            subprocess.run(["umount", "--lazy", mount_point], check=False)
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    @staticmethod
    def _signal(pids, signum):
        for pid in pids:
            try:
                os.kill(pid, signum)
            except ProcessLookupError:
                pass

    def _mounts(self):
        with open("/proc/self/mounts") as mounts:
            points = [line.split()[1] for line in mounts]
        return [point for point in points if point.startswith(self.runtime + "/")]

    def _session_pids(self):
        marker = f"XDG_RUNTIME_DIR={self.runtime}".encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if marker in environ.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                pass
        return pids


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class WaylandProgram(ProgramProcess):
    def __init__(self, session, pair, log_path, environment, args):
        env = {**session.environment, **(environment or {})}
        self._child = Child(pair.command(pair.pc, [config.PROGRAM, *args]), stream="stderr",
                            env=env, log_path=log_path)
        self.log = self._child.output


class WaylandKeyRecorder(ChildOwner):
    """A native Wayland GTK window that prints its key events; waits until it has the focus.
    The headless seat has a keyboard only once a remote desktop session sends its first key, so
    the recorder can take the focus only after that."""

    def __init__(self, session):
        self._child = session.spawn_helper(
            [DEBIAN_PYTHON, os.path.join(HERE, "waylandkeyrecorder.py")], "keyrecorder.log",
            # Without the accessibility bridge, which would hold each key event for AT-SPI.
            environment={"GDK_BACKEND": "wayland", "NO_AT_BRIDGE": "1"})
        self._child.output.wait_for_line("focus-in", timeout=30)

    def events(self):
        """(kind, keysym, monotonic microseconds) of every key event so far, but Shift's: the
        program taps Shift to wake a new session's keyboard, and a window may see that tap's
        release."""
        events = []
        for line in self._child.output.lines():
            parts = line.split()
            if parts and parts[0] in ("press", "release") and parts[1] != SHIFT:
                events.append((parts[0], parts[1], int(parts[2])))
        return events

    def wait_for_events(self, count, timeout=30.0):
        return wait_until(lambda: len(self.events()) >= count and self.events(),
                          f"{count} key events at the Wayland window", timeout)
