"""tamblex-remote as a user runs it: its usage errors, and the exact bytes `send` puts on the wire
from the controller's namespace to the PC's."""

import subprocess
import unittest

import config
from netns import NamespacePair
from network import DatagramCapture, escape_payload


def run_remote(*args):
    return subprocess.run([config.REMOTE, *args], capture_output=True, text=True, timeout=30)


class UsageTest(unittest.TestCase):
    def test_help_describes_both_actions(self):
        for args in (["--help"], ["-h"], ["send", "--help"], ["discover", "--help"]):
            with self.subTest(args=args):
                result = run_remote(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("tamblex-remote send", result.stdout)
                self.assertIn("tamblex-remote discover", result.stdout)
                self.assertIn("\\0", result.stdout)

    def test_bad_usage_exits_2_with_a_reason(self):
        # None of these may get as far as opening a socket.
        cases = [
            ([], "no action"),
            (["frobnicate"], "unknown action"),
            (["send"], "needs a command"),
            (["send", "left", "--host"], "--host"),
            (["send", "left", "--host", "10.0.0"], "--host"),
            (["send", "left", "--host", "10.0.0.256"], "--host"),
            (["send", "left", "--seconds", "3"], "unknown option"),
            (["send", "bad\\q"], "unknown escape"),
            (["send", "bad\\x4"], "\\x"),
            (["send", "trailing\\"], "backslash"),
            (["discover", "--seconds", "0"], "--seconds"),
            (["discover", "--seconds", "two"], "--seconds"),
            (["discover", "left"], "no payload"),
        ]
        for args, reason in cases:
            with self.subTest(args=args):
                result = run_remote(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertIn("--help", result.stderr)
                self.assertEqual(result.stdout, "")


class SendTest(unittest.TestCase):
    """What arrives at the PC's port 19617 for each way of naming a payload."""

    @classmethod
    def setUpClass(cls):
        cls.pair = NamespacePair().__enter__()
        cls.addClassCleanup(cls.pair.close)
        cls.capture = DatagramCapture(cls.pair, cls.pair.pc, config.COMMAND_PORT,
                                      f"{config.artifact_dir('remote-tool')}/capture.log")
        cls.addClassCleanup(cls.capture.close)

    def send(self, *words):
        before = len(self.capture.datagrams())
        result = self.pair.run(self.pair.controller,
                               [config.REMOTE, "send", "--host", self.pair.pc_address, *words],
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return before

    def test_words_and_raw_payloads_arrive_byte_for_byte_in_order(self):
        raw_512 = b"RemoteCommand-SendKey-VK_LEFT\0" + bytes(range(256)) + b"x" * 226
        cases = [
            ("left", b"RemoteCommand-SendKey-VK_LEFT"),
            ("right", b"RemoteCommand-SendKey-VK_RIGHT"),
            ("prev", b"RemoteCommand-SendKey-VK_PREV_TRACK"),
            ("next", b"RemoteCommand-SendKey-VK_NEXT_TRACK"),
            ("Left", b"Left"),  # only the lower-case words are commands
            ("RemoteCommand-SendKey-VK_LEFT\\0junk", b"RemoteCommand-SendKey-VK_LEFT\0junk"),
            ("a\\nb\\rc\\td\\\\e\\x7f\\xFF", b"a\nb\rc\td\\e\x7f\xff"),
            ("", b""),
            (escape_payload(raw_512), raw_512),
            (" leading blank", b" leading blank"),
            ("-v", b"-v"),  # after "--", not an option
        ]
        before = self.send("--", *[word for word, _ in cases])
        received = self.capture.wait_for_count(before + len(cases))[before:]
        self.assertEqual([d.payload for d in received], [payload for _, payload in cases])
        self.assertTrue(all(d.source == self.pair.controller_address for d in received))


if __name__ == "__main__":
    unittest.main()
