"""The PC's screen on the phone page (--phone-page-preview): the paired page shows a small picture
of what the screen shows, and follows it. The X screen's background is painted with a colour
the test knows; the page's picture must show it, and the next colour once it changed."""

import os
import unittest

from harness.config import PHONE_PAGE_PORT
from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases
from harness.polling import wait_until
from harness.program import window_screenshot
from harness.qrcodes import decode_qr_codes
from harness.screenpicture import GREEN, PICTURE_MAX_BYTES, PICTURE_WIDTH, RED, SAMPLE_PICTURE, near
from harness.tray import choose_nth_from_menu


class PhonePagePreviewTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop("phone-page-preview").__enter__()
        self.addCleanup(self.desktop.close)
        self.paint(RED)
        self.program = self.desktop.start_program_fully(args=["--phone-page-preview"])
        self.program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
        self.program.log.wait_for_line("Phone page shows the screen")
        shot = os.path.join(self.desktop.artifacts, "window.png")
        url = wait_until(lambda: decode_qr_codes(window_screenshot(
            self.desktop.display, self.program.main_window(), shot)), "a QR code")[0]
        self.code_path = url[url.index("/", len("http://")):]
        self.browser = self.desktop.start_browser()
        self.browser.open(url)
        self.keys = self.desktop.start_key_recorder()

    def paint(self, colour):
        done = self.desktop.display.tool(["xsetroot", "-solid", "#%02x%02x%02x" % colour])
        self.assertEqual(done.returncode, 0, done.stderr)

    def picture_shows(self, colour):
        points = self.browser.eval(SAMPLE_PICTURE)
        # Most of the screen is background; the program's window and the tray cover the rest.
        return points is not None and sum(near(p, colour) for p in points) >= len(points) // 2

    def test_the_picture_shows_the_screen_and_follows_it_after_a_tap(self):
        wait_until(lambda: self.picture_shows(RED), "the page's picture to show the red screen")
        size = self.browser.eval("""
            return fetch('screen.jpg', {cache: 'no-store'}).then(async r =>
                [r.status, r.headers.get('content-type'), (await r.arrayBuffer()).byteLength,
                 document.getElementById('screen').naturalWidth]);""")
        self.assertEqual(size[:2], [200, "image/jpeg"])
        self.assertLess(size[2], PICTURE_MAX_BYTES)
        self.assertEqual(size[3], PICTURE_WIDTH)
        self.browser.screenshot(os.path.join(self.desktop.artifacts, "page-with-screen.png"))

        self.paint(GREEN)
        self.browser.click("next")
        self.assertEqual(kinds_and_keys(self.keys.take(2)), presses_and_releases("Right"))
        wait_until(lambda: self.picture_shows(GREEN), "the page's picture to follow the screen")

        # Only the paired page gets it: the code's address and any other key get the plain 404.
        for path in (self.code_path, "/" + "0" * 32 + "/"):
            self.assertEqual(self.browser.fetch("GET", path + "screen.jpg"), (404, "Not Found"))


    def test_the_tray_menu_turns_the_picture_off_and_on(self):
        state = "return document.getElementById('screen-box').dataset.state"
        wait_until(lambda: self.browser.eval(state) == "shown", "the page to show the screen")
        # "Show the screen on the phone", second in the menu, below "Pair a phone…".
        choose_nth_from_menu(self.program, self.desktop.tray, 2)
        self.program.log.wait_for_line("Phone page does not show the screen")
        self.assertEqual(self.browser.fetch("GET", "screen.jpg"), (404, "Not Found"))
        wait_until(lambda: self.browser.eval(state) == "off", "the page to drop the picture")
        choose_nth_from_menu(self.program, self.desktop.tray, 2)
        self.program.log.wait_for(lambda lines: lines.count("Phone page shows the screen") == 2,
                                  "the picture to be turned on again")
        wait_until(lambda: self.browser.eval(state) == "shown", "the picture to come back")


class WithoutThePreviewTest(unittest.TestCase):
    def test_the_page_shows_no_picture_and_the_pc_sends_none(self):
        with Desktop("phone-page-no-preview") as desktop:
            program = desktop.start_program_fully(args=["--phone-page"])
            program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
            shot = os.path.join(desktop.artifacts, "window.png")
            url = wait_until(lambda: decode_qr_codes(window_screenshot(
                desktop.display, program.main_window(), shot)), "a QR code")[0]
            browser = desktop.start_browser()
            browser.open(url)
            self.assertEqual(browser.fetch("GET", "screen.jpg"), (404, "Not Found"))
            self.assertEqual(browser.eval(
                "return [document.getElementById('screen-box').dataset.state,"
                " document.getElementById('screen').getBoundingClientRect().height]"), ["off", 0])


if __name__ == "__main__":
    unittest.main()
