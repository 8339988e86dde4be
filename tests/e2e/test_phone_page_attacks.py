"""The phone page on a hostile network: clients in the controller namespace that send endless
headers, endless bodies, thousands of ranges, requests a byte a second, pipelined taps and taps
from a crowd of addresses. The program's memory (VmRSS) stays near where it was, taps from
others and UDP commands still go through, a tap the page gave up on is never pressed, and a
quit ends the program whatever the clients do. Each attack is bounded in bytes and time."""

import json
import os
import re
import signal
import subprocess
import sys
import threading
import unittest

from harness.config import PHONE_PAGE_PORT
from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases
from harness.polling import wait_until
from harness.program import window_screenshot
from harness.processes import resident_kb
from harness.qrcodes import decode_qr_codes

ATTACKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pageattack.py")
# The most an attack is allowed to send: without limits on the request this much arrives
# whole in the program's memory, several times over.
ATTACK_BYTES = 8 * 1024 * 1024
ATTACK_SECONDS = 20
# What an attack may add to the program's resident memory at its peak, and what may remain
# once it is over. Both far below what the attack sends.
MAX_PEAK_GROWTH_KB = 6 * 1024
MAX_LASTING_GROWTH_KB = 2 * 1024
# The page gives up on a tap after this long (requestTimeoutMs in the page).
PAGE_WAIT_SECONDS = 4
MARKER = "RemoteCommand-SendKey-VK_NEXT_TRACK"
# Slow connections that are surely held before a test goes on: more than a server with a few
# threads serves at once, fewer than the attack opens.
SLOW_CONNECTIONS = 10


class MemoryPeak:
    """The highest VmRSS of a process while the with-block runs."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = resident_kb(pid)
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._sample)

    def _sample(self):
        while not self._done.wait(0.02):
            self.peak = max(self.peak, resident_kb(self.pid))

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()
        self.peak = max(self.peak, resident_kb(self.pid))


class PageUnderAttack:
    """The program with the phone page and what an attacker needs: its address and its path."""

    def __init__(self, name, builds_before_pairing=False):
        """With `builds_before_pairing` (a benchmark's older build) a program that does not pair
        is attacked through the token's path, which then taps."""
        self.desktop = Desktop(name).__enter__()
        self.pair = self.desktop.pair
        self._sources = 0
        try:
            self.program = self.desktop.start_program_fully(args=["--phone-page"])
            self.program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
            shot = os.path.join(self.desktop.artifacts, "window.png")

            def address_in_window():
                window_screenshot(self.desktop.display, self.program.main_window(), shot)
                return decode_qr_codes(shot)
            url = wait_until(address_in_window, "a readable QR code in the window")[0]
            token_path = re.search(r"(/[0-9a-f]{32}/)$", url).group(1)
            # Paired, as a phone is: only the paired page's path taps.
            paired = self.attack("pair", token_path)
            if paired["status"] == 200:
                self.path = f"/{paired['key']}/"
            elif paired["status"] == 404 and builds_before_pairing:
                self.path = token_path
            else:
                raise RuntimeError(f"pairing failed: {paired}")
        except BaseException:
            self.desktop.close()
            raise

    def close(self):
        self.desktop.close()

    def attack_command(self, attack, *args):
        return self.pair.command(self.pair.controller, [
            sys.executable, ATTACKER, attack, self.pair.pc_address, PHONE_PAGE_PORT,
            *[str(a) for a in args]])

    def attack(self, attack, *args):
        done = subprocess.run(self.attack_command(attack, *args), capture_output=True,
                              text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError(f"{attack} failed: {done.stderr}")
        return json.loads(done.stdout)

    def start_attack(self, attack, *args):
        return subprocess.Popen(self.attack_command(attack, *args), stdout=subprocess.DEVNULL,
                                start_new_session=True)

    def stop_attack(self, process):
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()

    def source_addresses(self, count):
        """`count` more addresses for the controller, each a client of its own."""
        prefix = self.pair.controller_address.rsplit(".", 1)[0]
        addresses = [f"{prefix}.{100 + self._sources + i}" for i in range(count)]
        self._sources += count
        for address in addresses:
            subprocess.run(["ip", "-n", self.pair.controller, "addr", "add", f"{address}/24",
                            "dev", self.pair.controller_device], check=True)
        return addresses

    def page_connections(self):
        ss = subprocess.run(["ip", "netns", "exec", self.pair.pc, "ss", "-Htn", "state",
                             "established", f"( sport = :{PHONE_PAGE_PORT} )"],
                            capture_output=True, text=True, check=True)
        return len(ss.stdout.splitlines())


class PhonePageAttackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.page = PageUnderAttack("phone-page-attacks")
        cls.addClassCleanup(cls.page.close)
        cls.program = cls.page.program
        cls.keys = cls.page.desktop.start_key_recorder()

    def tearDown(self):
        self.assertFalse(self.keys.lost_focus(), "the key recorder lost the keyboard focus")

    def keys_until(self, keysym):
        """Every key pressed since the last look, up to the release of `keysym`."""
        pressed = []
        while ("release", keysym) not in pressed:
            pressed += kinds_and_keys(self.keys.take(1))
        return pressed

    def keys_until_marker(self):
        """Every key pressed since the last look, up to a marker command sent now."""
        self.page.desktop.send(MARKER.encode())
        return self.keys_until("XF86AudioNext")

    def assert_memory_bounded(self, attack, *args):
        before = resident_kb(self.program.pid)
        with MemoryPeak(self.program.pid) as memory:
            result = self.page.attack(attack, *args)
        self.assertLess(memory.peak - before, MAX_PEAK_GROWTH_KB,
                        f"{attack}: {before} kB before, {memory.peak} kB at the peak")
        # Whatever the attack cost is given back once it is over.
        wait_until(lambda: resident_kb(self.program.pid) - before < MAX_LASTING_GROWTH_KB,
                   f"the memory of {attack} to be given back", timeout=10)
        return result

    def test_endless_request_lines_and_headers_are_refused_before_they_cost_memory(self):
        for attack, args, status in (
                ("headers", ("/", ATTACK_BYTES, ATTACK_SECONDS), 431),
                ("line", (ATTACK_BYTES, ATTACK_SECONDS), 414),
                ("headers", (self.page.path, ATTACK_BYTES, ATTACK_SECONDS), 431)):
            with self.subTest(attack=attack, args=args[:1]):
                result = self.assert_memory_bounded(attack, *args)
                self.assertEqual(result["status"], status, result)
        self.assertTrue(self.program.running())

    def test_a_chunked_body_on_a_tap_is_refused_and_presses_nothing(self):
        result = self.assert_memory_bounded("chunked", self.page.path, ATTACK_BYTES,
                                            ATTACK_SECONDS)
        self.assertEqual(result["status"], 411, result)
        self.assertEqual(self.keys_until_marker(), presses_and_releases("XF86AudioNext"))

    def test_ranges_never_multiply_the_answer(self):
        whole = self.page.attack("ranges", self.page.path, 1)
        self.assertEqual(whole["status"], 200)
        for path in (self.page.path, "/"):
            for count in (200, 2700):
                with self.subTest(path=path, count=count):
                    many = self.page.attack("ranges", path, count)
                    self.assertLessEqual(many["answer_bytes"], whole["answer_bytes"], many)
                    if path == "/":
                        self.assertLess(many["answer_bytes"], 1024, many)

    def test_pipelined_taps_are_each_answered_and_pressed_in_order(self):
        result = self.page.attack("pipelined", self.page.path, "right", "left", "right")
        self.assertEqual(result["statuses"], [204, 204, 204])
        self.assertEqual(self.keys_until_marker(),
                         presses_and_releases("Right", "Left", "Right", "XF86AudioNext"))

    def test_slow_clients_hold_up_no_tap_and_a_late_tap_is_never_pressed(self):
        sources = [self.page.pair.controller_address, *self.page.source_addresses(4)]
        attack = self.page.start_attack("slow", 16, 60, *sources)
        try:
            wait_until(lambda: self.page.page_connections() >= SLOW_CONNECTIONS,
                       "the slow clients to hold their connections")
            # Taps as the page sends them, from an address the attackers use too: each is
            # either answered in time and pressed, or given up on by the page and never
            # pressed, not even once the attack is over.
            statuses = [self.page.attack("tap", self.page.path, "right", PAGE_WAIT_SECONDS)
                        ["status"] for _ in range(3)]
            self.page.desktop.send("left")
            udp_keys = self.keys_until("Left")
        finally:
            self.page.stop_attack(attack)
        # The UDP command came through during the attack, and no tap came after it.
        self.assertEqual(udp_keys[-2:], presses_and_releases("Left"),
                         "a command datagram waited for the slow clients")
        late = self.keys_until_marker()
        self.assertEqual(late, presses_and_releases("XF86AudioNext"),
                         f"pressed after the attack, for taps answered {statuses}")
        self.assertEqual(statuses, [204, 204, 204], "taps waited for the slow clients")
        self.assertEqual(udp_keys[:-2], presses_and_releases("Right", "Right", "Right"))

    def test_taps_of_a_crowd_of_addresses_are_bounded_together(self):
        # Each address stays within its own rate; together they are far beyond a person's.
        crowd = self.page.source_addresses(32)
        result = self.page.attack("taps", self.page.path, "left", 5, *crowd)
        statuses = result["statuses"]
        self.assertLessEqual(set(statuses), {204, 429}, statuses)
        self.assertIn(429, statuses, "every tap of the crowd was taken")
        self.assertEqual(self.keys_until_marker(),
                         presses_and_releases(*["Left"] * statuses.count(204), "XF86AudioNext"))


class QuitUnderAttackTest(unittest.TestCase):
    def test_sigterm_ends_the_program_while_slow_clients_hold_the_page(self):
        page = PageUnderAttack("phone-page-quit-under-attack")
        self.addCleanup(page.close)
        attack = page.start_attack("slow", 16, 60, page.pair.controller_address,
                                   *page.source_addresses(3))
        self.addCleanup(page.stop_attack, attack)
        wait_until(lambda: page.page_connections() >= SLOW_CONNECTIONS,
                   "the slow clients to hold their connections")
        page.program.signal(signal.SIGTERM)
        # Far less than the attack lasts: the quit does not wait for it.
        self.assertEqual(page.program.wait_exit(timeout=15), 0)


if __name__ == "__main__":
    unittest.main()
