"""The focused X client that records the key events the program injects."""

import os
import time
from dataclasses import dataclass

from harness import config
from harness.processes import Child, ChildOwner


@dataclass(frozen=True)
class KeyEvent:
    kind: str  # "press" or "release"
    keysym: str
    keycode: int
    arrival_us: int  # CLOCK_MONOTONIC


class KeyRecorder(ChildOwner):
    """Starts the recorder window, waits until it holds the keyboard focus, keeps its events."""

    def __init__(self, display, log_path=None):
        env = dict(os.environ, DISPLAY=display.name)
        self._child = Child([config.KEYRECORDER, "tamblex-e2e-keyrecorder"], env=env,
                            log_path=log_path)
        ready = self._child.output.wait_for(
            lambda lines: next((l for l in lines if l.startswith("ready ")), None),
            "the key recorder to take the focus")
        self.window = int(ready.split()[1], 16)
        self._consumed = 0
        self._events = []
        self._parsed_lines = 0

    def _all_lines(self):
        return self._child.output.lines()

    def events(self):
        """Every key event so far."""
        lines = self._all_lines()
        for line in lines[self._parsed_lines:]:  # parsed once each: a bench reads thousands
            parts = line.split()
            if parts and parts[0] in ("press", "release"):
                self._events.append(KeyEvent(parts[0], parts[1], int(parts[2]), int(parts[3])))
        self._parsed_lines = len(lines)
        return list(self._events)

    def lost_focus(self):
        return "focus-out" in self._all_lines()

    def wait_for_events(self, count, timeout=30.0):
        """Waits until `count` events have come since the last take() and returns them."""
        target = self._consumed + count
        deadline = time.monotonic() + timeout
        while True:
            events = self.events()
            if len(events) >= target:
                return events[self._consumed:]
            # The lines that are no key events so far: "ready" and any focus reports.
            others = self._parsed_lines - len(events)
            self._child.output.wait_for(lambda lines: len(lines) - others >= target,
                                        f"{count} more key events",
                                        max(0.0, deadline - time.monotonic()))

    def take(self, count, timeout=30.0):
        """Like wait_for_events, then marks everything seen so far as consumed (on a time-out
        too, so the next check starts afresh)."""
        try:
            self.wait_for_events(count, timeout)
        finally:
            events = self.events()
            fresh = events[self._consumed:]
            self._consumed = len(events)
        return fresh


def presses_and_releases(*keysyms):
    """The (kind, keysym) pairs one down/up per key gives, in order."""
    return [(kind, key) for key in keysyms for kind in ("press", "release")]


def kinds_and_keys(events):
    return [(e.kind, e.keysym) for e in events]
