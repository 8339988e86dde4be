"""The phone page of the Windows program under Wine: the window shows the page's address as a QR
code, and a browser in the controller namespace that opens what the code says presses keys in
the focused window with its taps, and shows a picture of the screen (--phone-page-preview)."""

import os
import re
import unittest

from harness.browser import Browser  # Chromium in the controller namespace
from harness.config import PHONE_PAGE_PORT
from harness.qrcodes import decode_qr_codes
from harness.screenpicture import PICTURE_WIDTH, SAMPLE_PICTURE, near
from harness.textbands import light_row_bands, lines_below_tallest
from winestage import DESKTOP_SIZE, shared_stage, wait_until
from winkeys import (VK_B, VK_ESCAPE, VK_F5, VK_LEFT, VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK,
                     VK_RIGHT, presses)

BUTTON_KEYS = {"next": VK_RIGHT, "prev": VK_LEFT, "track-prev": VK_MEDIA_PREV_TRACK,
               "track-next": VK_MEDIA_NEXT_TRACK, "start": VK_F5, "black": VK_B,
               "end": VK_ESCAPE}


def setUpModule():
    global stage
    stage = shared_stage()


class PhonePageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        before = len(stage.debug.lines())
        cls.program = stage.start_program_fully(log_name="program-phone-page.log",
                                                args=["--phone-page-preview"])
        cls.addClassCleanup(cls.program.close)
        stage.debug.wait_for(
            lambda lines: any(line.endswith(f" Phone page started on port {PHONE_PAGE_PORT}")
                              for line in lines[before:]),
            "the program's debug line about the phone page")

        # What the window shows is all the browser gets: the address in the QR code.
        cls.window_shot = os.path.join(stage.artifacts, "window-with-qr-code.png")

        def address_in_window():
            window = stage.main_window()
            shot = stage.display.tool(["import", "-window", "root", "-crop",
                                       f"{window.width}x{window.height}+{window.x}+{window.y}",
                                       "+repage", cls.window_shot])
            return shot.returncode == 0 and decode_qr_codes(cls.window_shot)
        cls.codes = wait_until(address_in_window, "a readable QR code in the window")
        # The window's right half while it shows the code: a paired phone makes it go.
        window = stage.main_window()
        # Inside the frame, whose light edges would count as bands of their own.
        left, width, height = window.width // 2, window.width // 2 - 20, window.height - 8
        cls.code_column = light_row_bands(
            stage.pixels(window.x + left, window.y, width, height), width, height)

        cls.browser = Browser(stage.pair, os.path.join(stage.artifacts, "browser.log"))
        cls.addClassCleanup(cls.browser.close)
        cls.title = cls.browser.open(cls.codes[0])
        # Started after the program, so that the key window holds the focus.
        cls.keys = stage.start_key_window()
        cls.addClassCleanup(cls.keys.close)

    def test_the_picture_of_the_screen_shows_the_windows_desktop(self):
        # Wine's desktop is a window of its own at the X screen's top left: the Windows
        # program's whole screen. The page's picture of it must match what X shows there.
        width, height = DESKTOP_SIZE

        def compare():
            points = self.browser.eval(SAMPLE_PICTURE)
            if points is None:
                return None
            screen = stage.pixels(0, 0, width, height)
            expected = []
            for i in range(1, 10):
                for j in range(1, 10):
                    x, y = width * i // 10, height * j // 10
                    expected.append(tuple(screen[3 * (y * width + x):3 * (y * width + x) + 3]))
            matching = sum(near(p, e) for p, e in zip(points, expected))
            return matching if matching >= len(points) * 2 // 3 else None
        wait_until(compare, "the page's picture to show the Windows desktop")
        self.assertEqual(self.browser.eval("return document.getElementById('screen').naturalWidth"),
                         PICTURE_WIDTH)
        self.browser.screenshot(os.path.join(stage.artifacts, "page-with-screen.png"))

    def test_the_code_holds_the_pc_address_port_and_a_token(self):
        self.assertEqual(len(self.codes), 1, self.codes)
        self.assertRegex(self.codes[0], rf"^http://{re.escape(stage.pair.pc_address)}:"
                                        rf"{PHONE_PAGE_PORT}/[0-9a-f]{{32}}/$")
        self.assertEqual(self.title, "Slides remote")

    def test_the_address_below_the_code_shows_its_three_lines_whole(self):
        # In the window's right half: the address, the host name, the code (the tallest), then
        # the page's address in three lines. A label too short for the font clips its last
        # lines, or cuts them off.
        bands = self.code_column
        address = lines_below_tallest(bands)
        self.assertEqual(len(address), 3, f"bands of light rows: {bands}")
        # The middle line is half the token, the last one the other half and a slash, which
        # reaches below the digits and about as high as the tallest letters (a pixel less in
        # some fonts): a clipped last line is shorter still.
        self.assertGreaterEqual(address[2], address[1] - 1, f"bands of light rows: {bands}")

    def test_each_button_presses_its_key_in_order(self):
        buttons = ["next", "prev", "track-prev", "track-next"]
        for button in buttons:
            self.browser.click(button)
        self.assertEqual(self.keys.take(8), presses(*(BUTTON_KEYS[b] for b in buttons)))
        self.assertFalse(self.keys.lost_focus())

    def test_the_show_buttons_press_f5_b_and_escape(self):
        buttons = ["start", "black", "end", "next"]
        for button in buttons:
            self.browser.click(button)
        self.assertEqual(self.keys.take(8), presses(*(BUTTON_KEYS[b] for b in buttons)))
        self.assertFalse(self.keys.lost_focus())

    def test_without_the_token_nothing_is_pressed_and_the_answer_is_404(self):
        for method, path in (("GET", "/"), ("POST", "/key/right"),
                             ("POST", "/00000000000000000000000000000000/key/right")):
            with self.subTest(method=method, path=path):
                self.assertEqual(self.browser.fetch(method, path), (404, "Not Found"))
        # A tap after them: its key must be the very next one.
        self.browser.click("prev")
        self.assertEqual(self.keys.take(2), presses(VK_LEFT))
