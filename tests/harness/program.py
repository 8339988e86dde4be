"""The program as a user starts it: in the PC namespace, on the virtual display, stderr kept."""

import os
import tempfile

from harness import config
from harness.polling import wait_until
from harness.processes import Child, ChildOwner
from harness.xwindows import WindowTree, is_viewable

# The program's first lines in its log (stderr, or the debugger output on Windows) as it starts,
# before any datagram.
STARTUP_LINES = ["Processing thread started", "Receiver initialized", "Host name: tamblex-pc"]
# The main window's minimum size; the notice box is smaller.
MAIN_WINDOW_MIN_SIZE = (490, 550)
# In the main window: the right part of the address and host-name fields, past their labels.
# White text on black, so any text there makes it bright.
FIELD_TEXT_REGION = (420, 100, 68, 55)


def program_environment(display):
    env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb")
    # No session bus, so Qt puts its tray icon into the X tray that trayer hosts. An address that
    # cannot be opened rather than none: with none, libdbus starts a bus for the X display that
    # nothing would end. Tests that want a bus give their own in `environment`.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    runtime = tempfile.mkdtemp(prefix="tamblex-e2e-runtime-")
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    return env


def is_main_window_size(window):
    return window.width >= MAIN_WINDOW_MIN_SIZE[0] and window.height >= MAIN_WINDOW_MIN_SIZE[1]


def main_windows(display):
    """Every viewable main window of any instance of the program."""
    return [w for w in WindowTree(display).find(name=config.PROGRAM_TITLE, top_level=True,
                                                viewable=True)
            if is_main_window_size(w)]


class ProgramProcess(ChildOwner):
    """The program's process, however it was started (kept as self._child, its stderr as log)."""

    @property
    def pid(self):
        return self._child.pid

    def running(self):
        return self._child.running()

    def signal(self, signum):
        self._child.signal(signum)

    def wait_exit(self, timeout=30.0):
        return self._child.wait(timeout)


class Program(ProgramProcess):
    """The program in the PC namespace; `wrapper` is a command line that runs there and execs
    the program's command line given as its last arguments. `log` collects its stderr unless
    `stderr` (a descriptor) takes it; `environment` adds to or overrides its variables;
    `executable` runs another copy of the program than the build's."""

    def __init__(self, pair, display, log_path, wrapper=(), stderr=None, environment=None,
                 args=(), executable=None):
        self.pair = pair
        self.display = display
        self._child = Child(pair.command(pair.pc, [*wrapper, executable or config.PROGRAM, *args]),
                            stream="stderr",
                            env={**program_environment(display), **(environment or {})},
                            log_path=log_path, output_fd=stderr)
        self.log = self._child.output


    # Its windows

    def _top_levels(self, tree):
        return tree.find(name=config.PROGRAM_TITLE, top_level=True)

    def main_window(self, tree=None):
        tree = tree or WindowTree(self.display)
        big = [w for w in self._top_levels(tree)
               if is_main_window_size(w)]
        return big[0] if len(big) == 1 else None

    def notice(self, tree=None):
        """The viewable notice box, if one is up."""
        tree = tree or WindowTree(self.display)
        small = [w for w in self._top_levels(tree) if w.viewable and not is_main_window_size(w)]
        return small[0] if len(small) == 1 else None

    def tray_icon(self, tray, tree=None):
        """The program's icon window inside the tray host, once it is embedded and viewable."""
        tree = tree or WindowTree(self.display)
        embedded = [w for w in tree.descendants(tray.window.id) if w.instance or w.name]
        embedded = [w for w in embedded if w.wm_class != "trayer"]
        return embedded[0] if len(embedded) == 1 and embedded[0].viewable else None

    def field_text_brightness(self):
        window = self.main_window()
        x, y, width, height = FIELD_TEXT_REGION
        return self.display.max_brightness(window.x + x, window.y + y, width, height)

    def wait_main_window(self, viewable=True, timeout=30.0):
        def state():
            window = self.main_window()
            return window if window and is_viewable(self.display, window.id) == viewable else None
        return wait_until(state, f"the main window to be {'shown' if viewable else 'hidden'}",
                          timeout)

    def wait_tray_icon(self, tray, timeout=30.0):
        return wait_until(lambda: self.tray_icon(tray), "the tray icon to be embedded", timeout)


def window_screenshot(display, window, path):
    """A screenshot of the main window at its minimum size, with its frame, saved to `path`."""
    x, y = window.x, window.y
    width, height = MAIN_WINDOW_MIN_SIZE[0] + 10, MAIN_WINDOW_MIN_SIZE[1] + 8
    shot = display.tool(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                         "+repage", path])
    if shot.returncode != 0:
        raise RuntimeError(f"screen capture failed: {shot.stderr}")
    return path
