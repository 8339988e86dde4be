"""Command datagrams from the controller namespace become key presses in the focused X window."""

import random
import unittest

from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases

LEFT = b"RemoteCommand-SendKey-VK_LEFT"
KEYSYMS = {"left": "Left", "right": "Right", "prev": "XF86AudioPrev", "next": "XF86AudioNext"}


class KeyInjectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop("key-injection").__enter__()
        cls.addClassCleanup(cls.desktop.close)
        program = cls.desktop.start_program()
        program.log.wait_for_line("Service started")
        program.wait_main_window()
        # Started after the program's window is up, so the recorder holds the focus.
        cls.keys = cls.desktop.start_key_recorder()

    def tearDown(self):
        self.assertFalse(self.keys.lost_focus(), "the key recorder lost the keyboard focus")

    def assert_keys(self, commands, keysyms, marker="next"):
        """Sends the commands and then a marker command; the recorder must see exactly the keys
        expected and then the marker's, so nothing extra slips in before the marker either. The
        marker's key must differ from any key a faulty receiver could add at the end."""
        self.desktop.send(*commands, marker)
        expected = presses_and_releases(*keysyms, KEYSYMS[marker])
        self.assertEqual(kinds_and_keys(self.keys.take(len(expected))), expected)

    def test_each_command_presses_and_releases_its_key(self):
        self.assert_keys(["left", "right", "prev", "next"],
                         ["Left", "Right", "XF86AudioPrev", "XF86AudioNext"], marker="left")

    def test_a_burst_keeps_order_and_loses_nothing(self):
        # Runs of equal commands too, which a receiver that merges duplicates would shorten.
        commands = random.Random(19617).choices(list(KEYSYMS), k=200)
        marker = next(c for c in KEYSYMS if c != commands[-1])
        self.assert_keys(commands, [KEYSYMS[c] for c in commands], marker)

    def test_only_the_exact_text_before_the_first_zero_byte_counts(self):
        cases = [
            (LEFT + b"\n", []),
            (LEFT + b"\r", []),
            (LEFT.lower(), []),
            (b" " + LEFT, []),
            (LEFT + b"X", []),
            (LEFT[:-1], []),
            (b"", []),
            (LEFT + b"\0", ["Left"]),
            (LEFT + b"\0junk", ["Left"]),
            (LEFT + b"\0\n", ["Left"]),
            # 512 bytes fit the buffer; one more and the datagram is dropped whole, not cut.
            ((LEFT + b"\0").ljust(512, b"j"), ["Left"]),
            ((LEFT + b"\0").ljust(513, b"j"), []),
            (LEFT.ljust(512, b"j"), []),
        ]
        for payload, keysyms in cases:
            with self.subTest(payload=payload[:40], size=len(payload)):
                self.assert_keys([payload], keysyms)


if __name__ == "__main__":
    unittest.main()
