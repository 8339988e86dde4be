"""The whole stage of an end-to-end test: a virtual screen with a tray host, a PC and a
controller network namespace, and the program started on demand. Everything is torn down in
reverse order on close, whatever state the test left it in."""

import contextlib
import os

from harness import config
from harness.browser import Browser
from harness.keys import KeyRecorder
from harness.netns import NamespacePair
from harness.network import DatagramCapture, send_from_controller
from harness.program import Program
from harness.xdisplay import SCREEN, TrayHost, VirtualDisplay


class Desktop:
    def __init__(self, name, screen=SCREEN, pc_hostname="tamblex-pc"):
        self.artifacts = config.artifact_dir(name)
        self._screen = screen
        self._pc_hostname = pc_hostname
        self._stack = contextlib.ExitStack()
        self._programs = 0

    def __enter__(self):
        try:
            self.display = self._stack.enter_context(VirtualDisplay(self.artifacts, self._screen))
            self.tray = self._stack.enter_context(TrayHost(self.display))
            self.pair = self._stack.enter_context(NamespacePair(self._pc_hostname))
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._stack.close()

    def _log(self, name):
        return os.path.join(self.artifacts, name)

    def start_program(self, wrapper=(), pair=None, stderr=None, environment=None, args=(),
                      executable=None):
        """Starts one more instance of the program (in the PC namespace of `pair`, by default
        this desktop's; `executable`, by default the build's) with the arguments `args`; its
        stderr goes to program-N.log too, or to the descriptor `stderr` when one is given."""
        self._programs += 1
        return self._stack.enter_context(
            Program(pair or self.pair, self.display, self._log(f"program-{self._programs}.log"),
                    wrapper, stderr, environment, args, executable))

    def start_program_fully(self, environment=None, args=(), wrapper=(), executable=None):
        """Starts the program and waits until it receives, shows its window and sits in the tray."""
        program = self.start_program(wrapper=wrapper, environment=environment, args=args,
                                     executable=executable)
        program.log.wait_for_line("Service started")
        program.wait_main_window()
        program.wait_tray_icon(self.tray)
        return program

    def start_key_recorder(self):
        return self._stack.enter_context(KeyRecorder(self.display, self._log("keys.log")))

    def capture(self, port, namespace=None):
        """Datagrams that reach `port` in the controller namespace (or the one given)."""
        namespace = namespace or self.pair.controller
        return self._stack.enter_context(
            DatagramCapture(self.pair, namespace, port, self._log(f"capture-{port}.log")))

    def start_browser(self, name="browser"):
        """A headless browser in the controller namespace, as on a phone on the LAN."""
        return self._stack.enter_context(Browser(self.pair, self._log(f"{name}.log")))

    def send(self, *commands):
        send_from_controller(self.pair, *commands)
