"""A virtual X screen (Xvfb) with a system-tray host (trayer) on it, and the X tools to look at it.

Xvfb runs in the main network namespace; clients in other namespaces reach it through its socket
in /tmp/.X11-unix, which a network namespace does not hide.
"""

import os
import subprocess

from harness.polling import wait_until
from harness.processes import Child

SCREEN = "1024x768x24"


def _display_free(number):
    return not (os.path.exists(f"/tmp/.X11-unix/X{number}") or
                os.path.exists(f"/tmp/.X{number}-lock"))


class VirtualDisplay:
    """Xvfb on the first free display number from 90 on, with a screen of `screen` (WxHxDepth)."""

    def __init__(self, log_dir, screen=SCREEN):
        self.log_dir = log_dir
        self.screen = screen
        self.name = None
        self._server = None

    @property
    def env(self):
        return {"DISPLAY": self.name}

    def tool(self, argv, **kwargs):
        """Runs an X tool against this display and returns its completed process."""
        env = dict(os.environ, DISPLAY=self.name)
        kwargs.setdefault("text", True)
        return subprocess.run(argv, env=env, capture_output=True, **kwargs)

    def __enter__(self):
        os.makedirs(self.log_dir, exist_ok=True)
        for number in range(90, 190):
            if not _display_free(number):
                continue
            if self._start(number):
                return self
        raise RuntimeError("no free X display number between :90 and :189")

    def _start(self, number):
        name = f":{number}"
        server = Child(["Xvfb", name, "-screen", "0", self.screen, "-nolisten", "tcp", "-ac",
                        "-noreset"], stream="stderr",
                       log_path=os.path.join(self.log_dir, f"xvfb{number}.log"))
        self.name = name

        def ready():
            if not server.running():
                return "exited"
            return os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                self.tool(["xdpyinfo"]).returncode == 0
        if wait_until(ready, f"Xvfb on {name}") == "exited":
            server.close()  # another run took the number first
            return False
        self._server = server
        return True

    def __exit__(self, *exc):
        if self._server:
            self._server.signal(15)
            try:
                self._server.wait(10)
            finally:
                self._server.close()

    def max_brightness(self, x, y, width, height):
        """The brightest pixel of a screen region, from 0 (all black) to 1."""
        shot = self.tool(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                          "+repage", "png:-"], text=False)
        if shot.returncode != 0:
            raise RuntimeError(f"screen capture failed: {shot.stderr}")
        result = subprocess.run(["convert", "png:-", "-format", "%[fx:maxima]", "info:"],
                                input=shot.stdout, capture_output=True, check=True)
        return float(result.stdout)

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        result = self.tool(["import", "-window", "root", path])
        if result.returncode != 0:
            raise RuntimeError(f"screenshot failed: {result.stderr}")
        return path


class TrayHost:
    """trayer, the freedesktop system-tray host, docked at the bottom edge of the screen."""

    def __init__(self, display):
        self.display = display
        self._child = None
        self.window = None

    def __enter__(self):
        env = dict(os.environ, DISPLAY=self.display.name)
        self._child = Child(["trayer", "--edge", "bottom", "--align", "right",
                             "--widthtype", "request", "--height", "32",
                             "--SetDockType", "false", "--SetPartialStrut", "false"],
                            stream="stderr", env=env,
                            log_path=os.path.join(self.display.log_dir, "trayer.log"))
        from harness.xwindows import WindowTree
        self.window = wait_until(
            lambda: WindowTree(self.display).find_one(wm_class="trayer", instance="panel",
                                                      viewable=True),
            "the tray host's panel")
        return self

    def __exit__(self, *exc):
        if self._child:
            self._child.close()
