"""The stage of the end-to-end tests under Wine: a virtual X screen, a PC and a controller
network namespace, and one Wine session whose wineserver runs in the PC namespace, with a named
virtual desktop that every Windows program of the session shares (SendInput reaches another
process's window only within one desktop).

    stage = shared_stage()                      # made once per test run, closed at exit
    program = stage.start_program()             # the deployed tamblex-slideshow-controller.exe
    stage.send("left")                          # tamblex-remote (Linux) from the controller side

Paths come from the environment (run.sh sets them): TAMBLEX_MINGW_BUILD_DIR, the Windows build
with its deployed folder dist/windows; TAMBLEX_BUILD_DIR, the Linux build (tamblex-remote).
"""

import atexit
import contextlib
import os
import shutil
import subprocess
import tempfile

from harness.netns import NamespacePair
from harness.network import DatagramCapture, send_from_controller
from harness.polling import wait_until
from harness.processes import Child, ChildOwner
from harness.xdisplay import VirtualDisplay
from harness.xwindows import WindowTree

HERE = os.path.dirname(os.path.abspath(__file__))

MINGW_BUILD_DIR = os.path.abspath(os.environ.get(
    "TAMBLEX_MINGW_BUILD_DIR", os.path.join(HERE, "..", "..", "build-mingw")))
DIST_DIR = os.path.join(MINGW_BUILD_DIR, "dist", "windows")
PROGRAM_EXE = "tamblex-slideshow-controller.exe"
HELPERS_DIR = os.path.join(MINGW_BUILD_DIR, "tests", "wine-e2e")
ARTIFACTS = os.path.join(MINGW_BUILD_DIR, "wine-e2e")

DESKTOP_NAME = "tamblex"
DESKTOP_SIZE = (1024, 700)  # on the 1024x768 screen, at its top left corner
PROGRAM_TITLE = "Tamblex Slideshow Controller"


def windows_path(path):
    """The path by which Windows programs under Wine see a Linux file (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class FileLines:
    """The lines a Windows helper writes into a file, read afresh on every look."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="backslashreplace") as file:
                text = file.read()
        except FileNotFoundError:
            return []
        # A line is complete once its line feed is there.
        return text.split("\n")[:-1]

    def wait_for(self, predicate, what, timeout=60.0):
        return wait_until(lambda: predicate(self.lines()), what, timeout)

    def wait_for_line(self, text, timeout=60.0):
        return self.wait_for(lambda lines: text in lines, f"the line {text!r} in {self.path}",
                             timeout)


class WindowsProcess(ChildOwner):
    """A Windows program started with `wine` in the PC namespace, in the folder `cwd` (a Linux
    path) when one is given; wine's exit code is its own."""

    def __init__(self, stage, argv, log_name, cwd=None):
        chdir = ["env", "-C", cwd] if cwd else []
        self._child = Child(stage.pair.command(stage.pair.pc, [*chdir, "wine", *argv]),
                            stream="stderr",
                            env=stage.wine_env,
                            log_path=os.path.join(stage.artifacts, log_name))
        self.argv = argv

    def running(self):
        return self._child.running()

    def wait_exit(self, timeout=60.0):
        return self._child.wait(timeout)


class KeyWindow(ChildOwner):
    """The focused Win32 window that records the key messages it receives."""

    def __init__(self, stage):
        path = os.path.join(stage.artifacts, "keys.log")
        if os.path.exists(path):
            os.remove(path)
        self.output = FileLines(path)
        self._child = WindowsProcess(stage, [os.path.join(HELPERS_DIR, "tamblex-wine-keywindow.exe"),
                                             windows_path(path)], "keywindow.log")
        self.output.wait_for_line("ready")
        self._taken = 0

    def keys(self):
        """The (kind, virtual-key code) of every key message so far."""
        return [(kind, int(code, 16)) for kind, code in
                (line.split() for line in self.output.lines() if line.startswith(("down", "up")))]

    def lost_focus(self):
        return "focus-lost" in self.output.lines()

    def take(self, count, timeout=60.0):
        """Waits for `count` more key messages and returns every one since the last take()."""
        try:
            wait_until(lambda: len(self.keys()) >= self._taken + count,
                       f"{count} more key messages", timeout)
        finally:
            keys = self.keys()
            fresh, self._taken = keys[self._taken:], len(keys)
        return fresh


class Stage:
    """`screen` is the X screen (WxHxDepth), `desktop_size` the Wine desktop's size on it.
    `pair` replaces the namespace pair (`pc_hostname` names the PC side of the one made here),
    `environment` adds to the Wine session's variables (USER names the prefix's user profile);
    `artifacts` is a folder below ARTIFACTS."""

    def __init__(self, pair=None, environment=None, artifacts=None, screen=None,
                 desktop_size=DESKTOP_SIZE, pc_hostname="tamblex-pc"):
        self.artifacts = os.path.join(ARTIFACTS, artifacts) if artifacts else ARTIFACTS
        os.makedirs(self.artifacts, exist_ok=True)
        self._pair = pair
        self._environment = environment or {}
        self._stack = contextlib.ExitStack()
        self._screen = screen
        self._desktop_size = desktop_size
        self._pc_hostname = pc_hostname

    def open(self):
        try:
            screen = {"screen": self._screen} if self._screen else {}
            self.display = self._stack.enter_context(VirtualDisplay(self.artifacts, **screen))
            self.pair = self._stack.enter_context(self._pair or NamespacePair(self._pc_hostname))
            self._start_wine()
            # Listening from the start, as a debug-output viewer left open would.
            self.debug = self._start_debug_listener()
        except BaseException:
            self._stack.close()
            raise
        return self

    def close(self):
        self._stack.close()

    # The Wine session

    def _start_wine(self):
        prefix = tempfile.mkdtemp(prefix="prefix.", dir=self.artifacts)
        self._stack.callback(shutil.rmtree, prefix, ignore_errors=True)
        self.prefix = prefix
        self.wine_env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                             DISPLAY=self.display.name,
                             # No Mono or Gecko installers on the prefix's first start.
                             WINEDLLOVERRIDES="mscoree,mshtml=", **self._environment)
        self.wine_env.pop("WAYLAND_DISPLAY", None)
        # The server first, in the PC namespace: it opens the sockets of every program.
        self.run_in_pc(["wineserver", "-p"])
        self._stack.callback(self._stop_wine)
        self.run_in_pc(["wine", "cmd", "/c", "exit", "0"], timeout=300)
        # The named desktop becomes every program's desktop, so that each one started with plain
        # `wine` joins it (and wine hands back its exit code); its shell shows a taskbar and tray.
        self.reg_add(r"HKCU\Software\Wine\Explorer", "Desktop", DESKTOP_NAME)
        self.reg_add(r"HKCU\Software\Wine\Explorer\Desktops", DESKTOP_NAME,
                     "{}x{}".format(*self._desktop_size))
        self.reg_add(r"HKCU\Software\Wine\Explorer\Desktops" "\\" + DESKTOP_NAME, "EnableShell",
                     "1", "REG_DWORD")
        self._desktop = self._stack.enter_context(WindowsProcess(
            self, ["explorer", "/desktop={},{}x{}".format(DESKTOP_NAME, *self._desktop_size)],
            "explorer.log"))
        self.desktop_window = wait_until(
            lambda: WindowTree(self.display).find_one(name=f"{DESKTOP_NAME} - Wine desktop",
                                                      viewable=True),
            "the Wine virtual desktop")

    def _stop_wine(self):
        env = self.wine_env
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=60)

    def run_in_pc(self, argv, timeout=120, check=True):
        """Runs a command in the PC namespace and returns its exit code and output. The output
        goes through files, not pipes: Wine's background processes (services, the desktop)
        inherit whatever the first program has and would keep a pipe open for good."""
        with tempfile.TemporaryFile(dir=self.artifacts) as out, \
                tempfile.TemporaryFile(dir=self.artifacts) as err:
            result = self.pair.run(self.pair.pc, argv, env=self.wine_env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err, timeout=timeout)
            out.seek(0)
            err.seek(0)
            result.stdout = out.read().decode("utf-8", errors="backslashreplace")
            result.stderr = err.read().decode("utf-8", errors="backslashreplace")
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv} failed ({result.returncode}): {result.stderr}")
        return result

    def reg_add(self, key, name, value, kind="REG_SZ"):
        self.run_in_pc(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"])

    def reg_query(self, key):
        """The values under a registry key as {name: data}; None when the key is not there."""
        result = self.run_in_pc(["wine", "reg", "query", key], check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values

    def unix_path(self, windows):
        """Where a Windows path of the session lies on Linux."""
        return self.run_in_pc(["winepath", "-u", windows]).stdout.strip()

    def environment(self, name):
        """An environment variable as the session's programs see it."""
        return self.run_in_pc(["wine", "cmd", "/c", "echo", f"%{name}%"]).stdout.strip()

    # Programs

    def start(self, argv, log_name, cwd=None):
        return self._stack.enter_context(WindowsProcess(self, argv, log_name, cwd))

    def start_program(self, exe=None, log_name="program.log", args=(), cwd=None):
        return self.start([exe or windows_path(os.path.join(DIST_DIR, PROGRAM_EXE)), *args],
                          log_name, cwd)

    def start_program_fully(self, exe=None, log_name="program.log", args=(), cwd=None):
        """Starts the program and waits until it receives and shows its window."""
        before = len(self.debug.lines())
        program = self.start_program(exe, log_name, args, cwd)
        self.debug.wait_for(
            lambda lines: any(line.endswith(" Service started") for line in lines[before:]),
            "the program's debug line \"Service started\"")
        wait_until(self.main_window, "the program's main window")
        return program

    def start_key_window(self):
        return self._stack.enter_context(KeyWindow(self))

    def _start_debug_listener(self):
        path = os.path.join(self.artifacts, "debug-output.log")
        if os.path.exists(path):
            os.remove(path)
        self.start([os.path.join(HELPERS_DIR, "tamblex-wine-dbwinlistener.exe"),
                    windows_path(path)], "dbwinlistener.log")
        output = FileLines(path)
        output.wait_for_line("ready")
        return output

    def capture(self, port):
        """Datagrams that reach `port` in the controller namespace."""
        return self._stack.enter_context(DatagramCapture(
            self.pair, self.pair.controller, port, os.path.join(self.artifacts,
                                                                f"capture-{port}.log")))

    def send(self, *commands):
        send_from_controller(self.pair, *commands)

    # The screen

    def main_window(self):
        return WindowTree(self.display).find_one(name=PROGRAM_TITLE, viewable=True)

    def screenshot(self, name):
        return self.display.screenshot(os.path.join(self.artifacts, name))

    def pixels(self, x, y, width, height):
        """The RGB bytes of a screen region, row by row."""
        shot = self.display.tool(["import", "-window", "root", "-crop",
                                  f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                                 text=False)
        if shot.returncode != 0:
            raise RuntimeError(f"screen capture failed: {shot.stderr}")
        return shot.stdout


_stage = None


def shared_stage():
    """The one stage of this test run, made on first use: a Wine prefix takes half a minute."""
    global _stage
    if _stage is None:
        _stage = Stage().open()
        atexit.register(_stage.close)
    return _stage
