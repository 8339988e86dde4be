"""The phone page: the program started with --phone-page shows a QR code of the page's address;
a browser in the controller namespace opens what the code says and its taps become key presses
in the focused X window, through the same path as command datagrams."""

import os
import random
import re
import errno
import subprocess
import unittest

from harness.config import PHONE_PAGE_PORT
from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases
from harness.polling import wait_until
from harness.program import MAIN_WINDOW_MIN_SIZE, window_screenshot
from harness.qrcodes import decode_qr_codes
from harness.textbands import light_row_bands, lines_below_tallest

# The buttons of the page and the keys they press.
BUTTON_KEYS = {"next": "Right", "prev": "Left", "track-prev": "XF86AudioPrev",
               "track-next": "XF86AudioNext"}
BUTTON_COMMANDS = {"next": "RemoteCommand-SendKey-VK_RIGHT",
                   "prev": "RemoteCommand-SendKey-VK_LEFT",
                   "track-prev": "RemoteCommand-SendKey-VK_PREV_TRACK",
                   "track-next": "RemoteCommand-SendKey-VK_NEXT_TRACK"}
# The page's keys for the show, which no datagram presses: their accessible names and keys.
SHOW_BUTTONS = {"start": ("Start slideshow", "F5"), "black": ("Black screen", "b"),
                "end": ("End slideshow", "Escape")}
PORTRAIT = (390, 844)
LANDSCAPE = (844, 390)
CODE_COLUMN = (MAIN_WINDOW_MIN_SIZE[0] // 2 - 10, MAIN_WINDOW_MIN_SIZE[1])


class PhonePageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop("phone-page").__enter__()
        cls.addClassCleanup(cls.desktop.close)
        cls.program = cls.desktop.start_program_fully(args=["--phone-page"])
        cls.program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
        cls.window_shot = os.path.join(cls.desktop.artifacts, "window-with-qr-code.png")

        # What the window shows is all the browser gets: the address in the QR code.
        def address_in_window():
            window_screenshot(cls.desktop.display, cls.program.main_window(), cls.window_shot)
            return decode_qr_codes(cls.window_shot)
        codes = wait_until(address_in_window, "a readable QR code in the window")
        assert len(codes) == 1, codes
        cls.url = codes[0]
        # The right half of the window while it shows the code: once a phone pairs, it shows
        # no code.
        window = cls.program.main_window()
        left = MAIN_WINDOW_MIN_SIZE[0] // 2
        cls.code_column = cls.desktop.display.tool(
            ["import", "-window", "root", "-crop",
             f"{CODE_COLUMN[0]}x{CODE_COLUMN[1]}+{window.x + left}+{window.y}",
             "+repage", "-depth", "8", "rgb:-"], text=False)
        cls.browser = cls.desktop.start_browser()
        cls.title = cls.browser.open(cls.url, *PORTRAIT)
        # Started last, so the recorder holds the keyboard focus.
        cls.keys = cls.desktop.start_key_recorder()
        # The first tap, before any other test has spent the log's allowance for datagram lines
        # (a burst of them is summed up rather than written line by line).
        cls.browser.click("next")
        cls.first_tap_keys = kinds_and_keys(cls.keys.take(2))
        cls.first_tap_line = cls.program.log.wait_for(
            lambda lines: [l for l in lines if l.startswith("RemoteCommand-")], "a command line")

    def tearDown(self):
        self.assertFalse(self.keys.lost_focus(), "the key recorder lost the keyboard focus")

    def assert_keys(self, keysyms):
        expected = presses_and_releases(*keysyms)
        self.assertEqual(kinds_and_keys(self.keys.take(len(expected))), expected)

    def tap_marker_and_expect_only_it(self):
        """A last tap whose key must be the very next one: nothing came before it."""
        self.browser.click("track-next")
        self.assert_keys(["XF86AudioNext"])

    def test_the_code_holds_the_pc_address_port_and_a_128_bit_token(self):
        pattern = rf"http://{re.escape(self.desktop.pair.pc_address)}:{PHONE_PAGE_PORT}/" \
                  r"([0-9a-f]{32})/"
        self.assertRegex(self.url, "^" + pattern + "$")
        self.assertEqual(self.title, "Slides remote")

    def test_a_tap_presses_its_key_and_is_logged_as_its_command_text(self):
        self.assertEqual(self.first_tap_keys, presses_and_releases("Right"))
        self.assertEqual(self.first_tap_line, [BUTTON_COMMANDS["next"]])

    def test_each_button_presses_its_key_in_order(self):
        buttons = ["next", "prev", "track-prev", "track-next"]
        for button in buttons:
            self.browser.click(button)
        self.assert_keys([BUTTON_KEYS[b] for b in buttons])

    def test_the_show_buttons_press_f5_b_and_escape(self):
        labels = self.browser.eval(
            "return Object.fromEntries(['start', 'black', 'end'].map(id =>"
            " [id, document.getElementById(id).getAttribute('aria-label')]))")
        self.assertEqual(labels, {b: label for b, (label, _) in SHOW_BUTTONS.items()})
        buttons = ["start", "black", "end", "black", "next"]
        for button in buttons:
            self.browser.click(button)
        self.assert_keys([SHOW_BUTTONS[b][1] if b in SHOW_BUTTONS else BUTTON_KEYS[b]
                          for b in buttons])

    def test_a_tap_counts_once_however_it_is_made(self):
        # In turn: a finger held well past the browser's long-press time (after which browsers
        # send no click), a short touch (pointer events and a click after them), a swipe with a
        # mouse click right behind it, and the Enter key on a focused button.
        self.browser.touch("next", hold_ms=1500)
        self.browser.touch("prev")
        self.browser.swipe(-200)
        self.browser.click("track-prev")
        self.browser.enter("track-next")
        self.assert_keys(["Right", "Left", "Right", "XF86AudioPrev", "XF86AudioNext"])

    def test_no_datagram_presses_the_show_keys(self):
        texts = [b"PhonePage-SendKey-VK_F5", b"PhonePage-SendKey-B", b"PhonePage-SendKey-VK_ESCAPE",
                 b"RemoteCommand-SendKey-VK_F5", b"RemoteCommand-SendKey-VK_ESCAPE",
                 b"RemoteCommand-SendKey-B", b"start", b"black", b"end"]
        # In order: had any of them pressed a key, it would come before the last one's.
        self.desktop.send(*texts, "left")
        self.assert_keys(["Left"])

    def test_the_talk_timer_runs_from_the_start_and_a_tap_on_it_resets_it(self):
        timer = "return document.getElementById('timer').textContent"
        self.browser.click("timer")
        self.assertEqual(self.browser.eval(timer), "0:00")
        self.browser.click("start")
        wait_until(lambda: re.fullmatch(r"0:0[1-9]", self.browser.eval(timer)),
                   "the timer to count the talk's first seconds")
        self.browser.click("timer")
        self.assertEqual(self.browser.eval(timer), "0:00")
        # After a reset the next tap starts it again, whichever key it is.
        self.browser.click("next")
        wait_until(lambda: self.browser.eval(timer) != "0:00", "the timer to run again")
        self.assert_keys(["F5", "Right"])
        # Beside it the time of day, as the phone's clock has it.
        clock = self.browser.eval("""
            const at = d => String(d.getHours()).padStart(2, '0') + ':' +
                            String(d.getMinutes()).padStart(2, '0');
            const before = at(new Date());
            const shown = document.getElementById('clock').textContent;
            return [before, shown, at(new Date())];""")
        self.assertIn(clock[1], (clock[0], clock[2]))

    def test_the_screen_is_kept_on_by_a_muted_looping_video_over_plain_http(self):
        # A plain HTTP page on a LAN address is no secure context: no Screen Wake Lock.
        self.assertEqual(self.browser.eval("return [isSecureContext, 'wakeLock' in navigator]"),
                         [False, False])
        wait_until(lambda: self.browser.eval(
            "return document.documentElement.dataset.awake") == "video",
            "the page to keep the screen on with its video")
        video = self.browser.eval("""
            const v = document.getElementById('awake');
            return {playing: !v.paused && !v.ended, muted: v.muted, loop: v.loop,
                    inline: v.playsInline, decoded: v.readyState >= 2,
                    shown: v.getBoundingClientRect().width > 0};""")
        self.assertEqual(video, {"playing": True, "muted": True, "loop": True, "inline": True,
                                 "decoded": True, "shown": True})
        # And it keeps playing: its clock moves on.
        start = self.browser.eval("return document.getElementById('awake').currentTime")
        wait_until(lambda: self.browser.eval(
            "return document.getElementById('awake').currentTime") != start,
            "the video to play on")

    def test_swipes_turn_slides(self):
        self.browser.swipe(-200)  # to the left: the next slide
        self.browser.swipe(200)
        self.assert_keys(["Right", "Left"])

    def test_a_burst_of_taps_arrives_in_order(self):
        # Runs of equal taps too, which a path that merged duplicates would shorten.
        buttons = random.Random(19619).choices(list(BUTTON_KEYS), k=30)
        self.browser.clicks(buttons)
        self.assert_keys([BUTTON_KEYS[b] for b in buttons])

    def test_without_the_right_token_nothing_is_pressed_and_the_answer_is_404(self):
        token = re.search(r"/([0-9a-f]{32})/$", self.url).group(1)
        other = ("1" if token[0] == "0" else "0") + token[1:]
        requests = [
            ("GET", "/"),
            ("GET", f"/{other}/"),
            ("POST", "/key/right"),
            ("POST", f"/{other}/key/right"),
            ("POST", f"/{token[:-1]}/key/right"),
            ("POST", f"/{token.upper()}/key/right"),
            ("POST", f"/{token}/key/RemoteCommand-SendKey-VK_RIGHT"),
        ]
        for method, path in requests:
            with self.subTest(method=method, path=path):
                self.assertEqual(self.browser.fetch(method, path), (404, "Not Found"))
        self.tap_marker_and_expect_only_it()

    def test_the_page_loads_nothing_from_elsewhere_and_can_go_on_a_home_screen(self):
        for path, kind in (("icon.png", "image/png"),
                           ("manifest.webmanifest", "application/manifest+json")):
            with self.subTest(path=path):
                # Another test may just have spent this client's rate: what counts here is the
                # answer once it is not refused for that.
                answer = wait_until(lambda: [a for a in [self.browser.eval(
                    f"return fetch('{path}').then(r => [r.status, r.headers.get('content-type')])")]
                    if a[0] != 429], "the client's rate to recover")[0]
                self.assertEqual(answer, [200, kind])
        origins = self.browser.eval(
            "return performance.getEntriesByType('resource').map(e => new URL(e.name).origin)"
            ".concat([location.origin])")
        self.assertEqual(set(origins), {f"http://{self.desktop.pair.pc_address}:{PHONE_PAGE_PORT}"})

    def test_taps_beyond_the_rate_are_refused_and_press_nothing(self):
        statuses = self.browser.fetches("POST", "key/left", 120)
        self.assertLessEqual(set(statuses), {204, 429})
        self.assert_keys(["Left"] * statuses.count(204))
        # The bucket refills: a tap after the burst goes through once it has. The tap itself is
        # the probe: a request that only looked would take the very token the tap then needs.
        wait_until(lambda: self.browser.fetch("POST", "key/next")[0] == 204, "the rate to recover")
        self.assert_keys(["XF86AudioNext"])

    def test_the_page_says_when_the_pc_cannot_be_reached(self):
        status = "return document.getElementById('status').textContent"
        pair = self.desktop.pair
        subprocess.run(["ip", "-n", pair.pc, "link", "set", pair.pc_device, "down"], check=True)
        try:
            self.browser.click("next")
            wait_until(lambda: "Cannot reach the PC" in self.browser.eval(status),
                       "the page to report the PC out of reach")
            self.browser.screenshot(os.path.join(self.desktop.artifacts, "page-unreachable.png"))
        finally:
            subprocess.run(["ip", "-n", pair.pc, "link", "set", pair.pc_device, "up"], check=True)
        # Once the PC answers again the message goes by itself.
        wait_until(lambda: "Cannot reach" not in self.browser.eval(status),
                   "the page to see the PC again")
        # The tap was lost with the link or arrives late; either way nothing else comes.
        late = self.keys.take(0)
        self.assertIn(kinds_and_keys(late), ([], presses_and_releases("Right")))
        self.tap_marker_and_expect_only_it()

    def test_the_address_below_the_code_shows_its_three_lines_whole(self):
        # In the window's right half: the address, the host name, the code (the tallest), then
        # the page's address in three lines. A label too short for the font clips its last
        # lines, or cuts them off.
        width, height = CODE_COLUMN
        shot = self.code_column
        self.assertEqual(shot.returncode, 0, shot.stderr)
        bands = light_row_bands(shot.stdout, width, height)
        address = lines_below_tallest(bands)
        self.assertEqual(len(address), 3, f"bands of light rows: {bands}")
        # The middle line is half the token, the last one the other half and a slash, which
        # reaches below the digits and about as high as the tallest letters (a pixel less in
        # some fonts): a clipped last line is shorter still.
        self.assertGreaterEqual(address[2], address[1] - 1, f"bands of light rows: {bands}")

    def test_screenshots_of_the_page_and_the_window(self):
        """Saves the pictures the README describes; a person looks at them."""
        shots = os.path.join(self.desktop.artifacts, "page-portrait.png"), \
            os.path.join(self.desktop.artifacts, "page-landscape.png")
        self.browser.viewport(*PORTRAIT)
        self.browser.screenshot(shots[0])
        self.browser.viewport(*LANDSCAPE)
        self.browser.screenshot(shots[1])
        self.browser.viewport(*PORTRAIT)
        # Every button is whole on screen in both orientations.
        for size in (PORTRAIT, LANDSCAPE):
            self.browser.viewport(*size)
            boxes = self.browser.eval(
                "return [...document.querySelectorAll('button')].map(b => b.getBoundingClientRect())"
                ".map(r => [r.left, r.top, r.right, r.bottom])")
            for left, top, right, bottom in boxes:
                self.assertTrue(0 <= left < right <= size[0] and 0 <= top < bottom <= size[1],
                                f"a button outside the {size} viewport: {boxes}")
        self.browser.viewport(*PORTRAIT)
        for shot in shots + (self.window_shot,):
            self.assertGreater(os.path.getsize(shot), 1000, shot)


class PhonePageAddressTest(unittest.TestCase):
    def test_the_code_follows_the_address_and_keeps_the_token(self):
        with Desktop("phone-page-address") as desktop:
            pc, device = desktop.pair.pc, desktop.pair.pc_device
            address = desktop.pair.pc_address
            # As at a login before the network is there: the page waits for an address.
            subprocess.run(["ip", "-n", pc, "addr", "flush", "dev", device], check=True)
            program = desktop.start_program_fully(args=["--phone-page"])
            program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
            shot = os.path.join(desktop.artifacts, "window.png")

            def code():
                return decode_qr_codes(window_screenshot(desktop.display, program.main_window(),
                                                         shot))
            self.assertEqual(code(), [])

            def code_for(host):
                found = code()
                return found if found and f"//{host}:" in found[0] else None
            tokens = set()
            for host in (address, address.rsplit(".", 1)[0] + ".7"):
                subprocess.run(["ip", "-n", pc, "addr", "flush", "dev", device], check=True)
                subprocess.run(["ip", "-n", pc, "addr", "add", f"{host}/24", "dev", device],
                               check=True)
                subprocess.run(["ip", "-n", pc, "route", "replace", "default", "dev", device],
                               check=True)
                url = wait_until(lambda: code_for(host), f"a QR code for {host}")[0]
                self.assertRegex(url,
                                 rf"^http://{re.escape(host)}:{PHONE_PAGE_PORT}/[0-9a-f]{{32}}/$")
                tokens.add(url.rsplit("/", 2)[1])
            self.assertEqual(len(tokens), 1, "the token changed with the address")


class CommandLineTest(unittest.TestCase):
    def test_the_port_option(self):
        with Desktop("phone-page-option") as desktop:
            for value in ("0", "65536", "abc", "", "-1"):
                with self.subTest(value=value):
                    program = desktop.start_program(args=[f"--phone-page={value}"])
                    self.assertEqual(program.wait_exit(), 2)
                    self.assertEqual(program.log.lines()[-1:],
                                     [f"--phone-page: not a TCP port: {value}"])
            program = desktop.start_program(args=["--phone-page=8181"])
            program.log.wait_for_line("Phone page started on port 8181")

    def test_a_taken_port_leaves_the_rest_running(self):
        with Desktop("phone-page-port-taken") as desktop:
            pair = desktop.pair
            # Leaving the block closes its stdin, which ends it, and waits for it.
            with pair.popen(pair.pc, [
                    "python3", "-c",
                    "import socket, sys\n"
                    "s = socket.socket()\n"
                    f"s.bind(('0.0.0.0', {PHONE_PAGE_PORT}))\n"
                    "s.listen()\n"
                    "print('ready', flush=True)\n"
                    "sys.stdin.read()\n"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) as holder:
                self.assertEqual(holder.stdout.readline().strip(), "ready")
                program = desktop.start_program_fully(args=["--phone-page"])
                program.log.wait_for_line(
                    f"Phone page could not be started on port {PHONE_PAGE_PORT}: "
                    f"{os.strerror(errno.EADDRINUSE)}")
                keys = desktop.start_key_recorder()
                desktop.send("left")
                self.assertEqual(kinds_and_keys(keys.take(2)), presses_and_releases("Left"))


class WithoutThePhonePageTest(unittest.TestCase):
    def test_the_port_stays_closed_and_the_log_unchanged(self):
        with Desktop("phone-page-off") as desktop:
            program = desktop.start_program_fully()
            pair = desktop.pair
            probe = pair.run(pair.controller, [
                "python3", "-c",
                "import socket, sys\n"
                "s = socket.socket()\n"
                "s.settimeout(10)\n"
                f"code = s.connect_ex(({pair.pc_address!r}, {PHONE_PAGE_PORT}))\n"
                "print(code)\n"], capture_output=True, text=True, check=True)
            self.assertEqual(int(probe.stdout), errno.ECONNREFUSED)
            self.assertFalse([l for l in program.log.lines() if "Phone page" in l])


if __name__ == "__main__":
    unittest.main()
