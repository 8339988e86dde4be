"""The running program seen from outside: its debug lines, its beacon, a refused second start,
and an orderly end on SIGTERM, SIGHUP and SIGQUIT."""

import os
import pwd
import signal
import unittest

from harness import config
from harness.desktop import Desktop
from harness.polling import wait_until
from harness.program import STARTUP_LINES, main_windows


def setUpModule():
    global desktop
    desktop = Desktop("running-program").__enter__()
    unittest.addModuleCleanup(desktop.close)


class RunningProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Listening before the start, so the capture holds the program's first beacon.
        cls.beacons = desktop.capture(config.BEACON_PORT)
        cls.program = desktop.start_program_fully()
        cls.addClassCleanup(cls.program.close)
        cls.main_window = cls.program.main_window()

    def test_debug_lines_come_in_order_then_one_per_datagram(self):
        address = desktop.pair.pc_address
        datagrams = [b"first of the debug test", b"RemoteCommand-SendKey-VK_LEFTX", b"",
                     b"last\0not part of the text"]
        texts = ["first of the debug test", "RemoteCommand-SendKey-VK_LEFTX", "", "last"]
        desktop.send(*datagrams)
        self.program.log.wait_for_line("last")

        expected_startup = STARTUP_LINES + [f"IP address: {address}", "Service started"]
        lines = self.program.log.lines()
        self.assertEqual([l for l in lines if l in expected_startup], expected_startup)
        # Other tests share the program, so its datagram lines may come before these.
        first = lines.index(texts[0], lines.index("Service started"))
        self.assertEqual(lines[first:first + len(texts)], texts)
        self.assertNotIn("Service stopped", lines)

    def test_invisible_format_characters_of_a_datagram_are_escaped_in_its_line(self):
        # Raw, the override would show "VK_LEFT" and then "right" backwards.
        desktop.send("VK_LEFT\u202Ethgir\u200B|\u2066\uFEFF\U000E0041".encode())
        self.program.log.wait_for_line(r"VK_LEFT\u202Ethgir\u200B|\u2066\uFEFF\U000E0041")

    def test_beacon_announces_the_pc_address_about_once_a_second(self):
        address = desktop.pair.pc_address
        # Six beacons within the deadline: a period of several seconds would not make it.
        beacons = self.beacons.wait_for_count(6, timeout=30)

        expected = config.BEACON_PREFIX + address.encode()
        self.assertEqual({b.payload for b in beacons}, {expected})
        self.assertEqual({b.source for b in beacons}, {address})
        # Never faster than the one-second timer; a busy machine only ever makes gaps longer.
        gaps_ms = [(b.arrival_us - a.arrival_us) / 1000 for a, b in zip(beacons, beacons[1:])]
        self.assertGreater(min(gaps_ms), 500, f"gaps between beacons: {gaps_ms}")
        # The window's address field is filled from the same lookup; its log line says so.
        self.assertIn(f"IP address: {address}", self.program.log.lines())

    def test_a_second_start_exits_1_and_leaves_the_first_running(self):
        second = desktop.start_program()
        self.assertEqual(second.wait_exit(), 1)
        user = pwd.getpwuid(os.getuid()).pw_name
        self.assertEqual(second.log.lines(), [
            f"Not starting: another instance is already running (pid {self.program.pid}, "
            f"user {user})"])

        self.assertTrue(self.program.running())
        self.assertEqual([w.id for w in main_windows(desktop.display)], [self.main_window.id])
        # Still receiving and still announcing itself.
        desktop.send(b"after the second start")
        self.program.log.wait_for_line("after the second start")
        seen = len(self.beacons.datagrams())
        self.beacons.wait_for_count(seen + 1)


MEDIA_KEYSYMS = {"XF86AudioPrev", "XF86AudioNext"}


def media_key_bindings():
    """The keycodes that the display's keymap binds to the media keys, by keysym."""
    listing = desktop.display.tool(["xmodmap", "-pke"], check=True).stdout
    bound = {}
    for line in listing.splitlines():
        keycode, _, keysyms = line.partition("=")
        for keysym in set(keysyms.split()) & MEDIA_KEYSYMS:
            bound.setdefault(keysym, []).append(int(keycode.split()[1]))
    return bound


class TerminationTest(unittest.TestCase):
    def test_hangup_and_quit_end_the_program_like_sigterm_and_restore_the_keymap(self):
        # A keyboard without media keys: the program then binds spare keycodes to them.
        unbind = [f"keycode {keycode} =" for keycodes in media_key_bindings().values()
                  for keycode in keycodes]
        for expression in unbind:
            desktop.display.tool(["xmodmap", "-e", expression], check=True)
        self.assertEqual(media_key_bindings(), {})
        for signum in (signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=signum.name), desktop.start_program_fully() as program:
                desktop.send("prev", "next")
                wait_until(lambda: media_key_bindings().keys() == MEDIA_KEYSYMS,
                           "the media keys to be bound")
                program.signal(signum)
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(media_key_bindings(), {})
                self.assertNotIn("Service stopped", program.log.lines())

    def test_under_nohup_a_hangup_stays_ignored(self):
        with desktop.start_program(wrapper=["nohup"]) as program:
            program.log.wait_for_line("Service started")
            with open(f"/proc/{program.pid}/status") as status:
                fields = dict(line.split(":\t", 1) for line in status.read().splitlines())
            hangup = 1 << (signal.SIGHUP - 1)
            self.assertTrue(int(fields["SigIgn"], 16) & hangup)
            self.assertFalse(int(fields["SigCgt"], 16) & hangup)

    def test_sigterm_ends_the_program_like_quit(self):
        program = desktop.start_program_fully()
        self.addCleanup(program.close)
        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        self.assertNotIn("Service stopped", program.log.lines())
        wait_until(lambda: program.tray_icon(desktop.tray) is None, "the tray icon to go")


if __name__ == "__main__":
    unittest.main()
