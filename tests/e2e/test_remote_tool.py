"""tamblex-remote as a user runs it: its usage errors, the exact bytes `send` puts on the wire
from the controller's namespace to the PC's, and what `discover` makes of forged beacons."""

import os
import subprocess
import sys
import unittest

from harness import config
from harness.netns import NamespacePair
from harness.network import DatagramCapture, escape_payload
from harness.polling import wait_until

ISOLATED = os.path.join(config.HERE, "..", "netns", "isolated.sh")

# Sends each payload given in hex as one datagram to ADDRESS, port 19618, in order.
BEACON_SENDER = """
import socket, sys
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for payload in sys.argv[2:]:
    sender.sendto(bytes.fromhex(payload), (sys.argv[1], 19618))
"""


def run_remote(*args):
    # Alone in a network namespace with only loopback: a usage error that slipped through to a
    # send could not reach any other host.
    return subprocess.run([ISOLATED, config.REMOTE, *args], capture_output=True, text=True,
                          timeout=30)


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
            # inet_addr would take it for octal, 8.0.0.1.
            (["send", "left", "--host", "010.0.0.1"], "--host"),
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


class DiscoverTest(unittest.TestCase):
    """Anyone on the network can send a beacon: only real addresses are listed, and nothing a
    beacon carries reaches the terminal raw."""

    # Address texts after the beacon prefix, and how discover shows them on stderr.
    INVALID = [
        (b"\x1b]0;owned\x07", r"\x1b]0;owned\x07"),  # sets the terminal title
        (b"\x1b[2J\x1b[H", r"\x1b[2J\x1b[H"),  # clears the screen
        (b"10.0.0.7\n10.6.6.6", r"10.0.0.7\n10.6.6.6"),  # forges a second line
        (b"10.0.0.7\r", r"10.0.0.7\r"),
        (b"10.0.0.7\0", r"10.0.0.7\0"),
        ("10.0.0.\u202e1".encode(), r"10.0.0.\xe2\x80\xae1"),  # bidi override
        ("\u200b10.0.0.1".encode(), r"\xe2\x80\x8b10.0.0.1"),  # zero-width space
        (b"\xff\xfe10.0.0.1", r"\xff\xfe10.0.0.1"),
        (b"a\\x41", r"a\\x41"),  # a backslash cannot pass for an escape
        (b"10.0.0.256", "10.0.0.256"),
        (b"99999999999999999999.1.1.1", "99999999999999999999.1.1.1"),
        (b"4294967297", "4294967297"),
        (b"010.0.0.1", "010.0.0.1"),
        (b"1.2.3", "1.2.3"),
        (b"1.2.3.4.5", "1.2.3.4.5"),
        (b"1..2.3", "1..2.3"),
        (b"1.2.3.", "1.2.3."),
        (b" 10.0.0.1", " 10.0.0.1"),
        (b"10.0.0.1 ", "10.0.0.1 "),
        (b"+1.2.3.4", "+1.2.3.4"),
        (b"0x0a.0.0.1", "0x0a.0.0.1"),
    ]
    VALID = [b"10.66.0.1", b"0.0.0.0", b"255.255.255.255", b"10.66.0.1"]
    SHOWN_AT_MOST = 32

    def test_lists_dotted_ipv4_addresses_and_shows_anything_else_escaped(self):
        pair = NamespacePair().__enter__()
        self.addCleanup(pair.close)
        discover = subprocess.Popen(
            pair.command(pair.controller, [config.REMOTE, "discover", "--seconds", "5"]),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(discover.kill)
        wait_until(lambda: pair.run(pair.controller, ["ss", "-Hlun", "sport = :19618"],
                                    capture_output=True, text=True).stdout.strip(),
                   "discover to listen")

        # More different invalid addresses than are shown, then one already shown.
        extra = [b"junk %02d" % i for i in range(20)]
        addresses = [a for a, _ in self.INVALID] + self.VALID + extra + [self.INVALID[0][0]]
        beacons = [config.BEACON_PREFIX + address for address in addresses]
        pair.run(pair.pc, [sys.executable, "-c", BEACON_SENDER, pair.controller_address,
                           *[b.hex() for b in beacons]], check=True)
        stdout, stderr = discover.communicate(timeout=60)

        self.assertEqual(discover.returncode, 0, stderr)
        self.assertEqual(stdout.decode(errors="backslashreplace").splitlines(), ["10.66.0.1", "0.0.0.0", "255.255.255.255"])
        shown = [escaped for _, escaped in self.INVALID] + \
            [j.decode() for j in extra][:self.SHOWN_AT_MOST - len(self.INVALID)]
        not_shown = len(self.INVALID) + len(extra) - self.SHOWN_AT_MOST
        self.assertEqual(stderr.decode(errors="backslashreplace").splitlines(),
                         [f"tamblex-remote: invalid beacon address (ignored): {s}" for s in shown] +
                         [f"tamblex-remote: {not_shown} more invalid beacons not shown"])
        self.assertTrue(all(0x20 <= b < 0x7F or b == 0x0A for b in stdout + stderr))


if __name__ == "__main__":
    unittest.main()
