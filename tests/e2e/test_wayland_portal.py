"""Keys for native Wayland programs: the program started as a user starts it in a headless GNOME
Wayland session (mutter, xdg-desktop-portal and its GNOME backend on the session's own bus; no X
server anywhere), in the PC namespace. The portal's consent dialog is answered over the
accessibility bus as a person would; commands from the controller namespace then arrive as key
presses and releases at a native Wayland window, in order."""

import random
import unittest

from harness.netns import NamespacePair
from harness.network import send_from_controller
from harness.wayland import LEFT, NEXT, PREV, RIGHT, WaylandSession

KEYSYMS = {"left": LEFT, "right": RIGHT, "prev": PREV, "next": NEXT}
COMMAND = b"RemoteCommand-SendKey-VK_LEFT"


def presses_and_releases(*keysyms):
    return [(kind, key) for key in keysyms for kind in ("press", "release")]


class WaylandSessionCase(unittest.TestCase):
    """A fresh session and PC namespace per class: the compositor focuses the newest window."""

    name = None

    @classmethod
    def setUpClass(cls):
        cls.pair = NamespacePair().__enter__()
        cls.addClassCleanup(cls.pair.close)
        cls.session = WaylandSession(cls.name).__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.start_program(cls.pair)
        cls.addClassCleanup(cls.program.close)
        cls.program.log.wait_for_line("Service started")


class KeysThroughThePortalTest(WaylandSessionCase):
    name = "portal-keys"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session.answer_consent(allow=True)
        cls.program.log.wait_for_line("Keys are on: remote desktop session started")
        # After the program's window, so the recorder is the newest window and has the focus.
        cls.keys = cls.session.start_key_recorder()
        cls.addClassCleanup(cls.keys.close)
        cls.seen = 0

    def assert_keys(self, commands, keysyms, marker="next"):
        """Sends the commands and a marker; exactly the expected keys and then the marker's must
        arrive, so nothing extra slips in before the marker either."""
        send_from_controller(self.pair, *commands, marker)
        expected = presses_and_releases(*keysyms, KEYSYMS[marker])
        events = self.keys.wait_for_events(self.seen + len(expected), timeout=60)
        fresh = [(kind, key) for kind, key, _ in events[self.seen:]]
        type(self).seen = len(events)
        self.assertEqual(fresh, expected)

    def test_the_program_is_a_native_wayland_client(self):
        with open(f"/proc/{self.program.pid}/maps") as maps:
            self.assertRegex(maps.read(), r"libQt\dWaylandClient")
        self.assertIn("Wayland session: keys go through the desktop's RemoteDesktop portal",
                      self.program.log.lines())

    def test_each_command_presses_and_releases_its_key(self):
        self.assert_keys(["left", "right", "prev", "next"], [LEFT, RIGHT, PREV, NEXT],
                         marker="left")

    def test_a_burst_keeps_order_and_loses_nothing(self):
        commands = random.Random(19617).choices(list(KEYSYMS), k=100)
        marker = next(c for c in KEYSYMS if c != commands[-1])
        self.assert_keys(commands, [KEYSYMS[c] for c in commands], marker)

    def test_junk_presses_nothing(self):
        junk = [COMMAND + b"\n", COMMAND.lower(), COMMAND[:-1], b"", b"RemoteCommand-SendKey-VK_UP",
                COMMAND.ljust(513, b"j")]
        self.assert_keys(junk, [])


class ConsentRefusedTest(WaylandSessionCase):
    name = "portal-refused"

    def test_a_refusal_is_said_and_commands_are_dropped_not_kept(self):
        self.session.answer_consent(allow=False)
        self.program.log.wait_for_line("Keys are off: not permitted (the request was declined "
                                       "or its dialog closed)")
        send_from_controller(self.pair, "left", "right")
        self.program.log.wait_for_line("RemoteCommand-SendKey-VK_RIGHT")
        self.program.log.wait_for_line("Key dropped: no remote desktop session yet")
        self.assertNotIn("Keys are on: remote desktop session started", self.program.log.lines())


if __name__ == "__main__":
    unittest.main()
