"""Pairing the phone page: the first browser that opens the code's address holds the page; the
code then opens nothing for anyone else, and the window stops showing it. "Pair a phone…" in the
tray menu shows a fresh code and ends the earlier pairing."""

import os
import re
import unittest

from harness.config import PHONE_PAGE_PORT
from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases
from harness.polling import wait_until
from harness.program import window_screenshot
from harness.qrcodes import decode_qr_codes
from harness.tray import choose_from_menu

KEY_PATH = r"/[0-9a-f]{32}/"


class PhonePagePairingTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop("phone-page-pairing").__enter__()
        self.addCleanup(self.desktop.close)
        self.program = self.desktop.start_program_fully(args=["--phone-page"])
        self.program.log.wait_for_line(f"Phone page started on port {PHONE_PAGE_PORT}")
        self.origin = f"http://{self.desktop.pair.pc_address}:{PHONE_PAGE_PORT}"
        self.shots = 0

    def codes_in_window(self):
        self.shots += 1
        shot = os.path.join(self.desktop.artifacts, f"window-{self.shots}.png")
        return decode_qr_codes(window_screenshot(self.desktop.display,
                                                 self.program.main_window(), shot))

    def code(self, unlike=None):
        found = wait_until(lambda: [c for c in self.codes_in_window() if c != unlike],
                           "a readable QR code in the window")
        self.assertEqual(len(found), 1, found)
        self.assertRegex(found[0], f"^{re.escape(self.origin)}{KEY_PATH}$")
        return found[0]

    def pair(self, browser, url):
        pairing, where = browser.open_for_pairing(url)
        self.assertEqual(pairing, "paired")
        # The paired page lives at an address of its own, not the code's.
        self.assertRegex(where, f"^{re.escape(self.origin)}{KEY_PATH}$")
        self.assertNotEqual(where, url)
        return where

    def assert_keys(self, keys, keysyms):
        expected = presses_and_releases(*keysyms)
        self.assertEqual(kinds_and_keys(keys.take(len(expected))), expected)

    def assert_shut_out(self, browser, paths):
        for method, path in paths:
            with self.subTest(method=method, path=path):
                self.assertEqual(browser.fetch(method, path), (404, "Not Found"))

    def test_one_phone_holds_the_page_until_another_is_paired_from_the_tray(self):
        url = self.code()
        first = self.desktop.start_browser("first-browser")
        paired_at = self.pair(first, url)
        self.program.log.wait_for_line("Phone page paired")
        # The window no longer shows a code that would open nothing.
        wait_until(lambda: not self.codes_in_window(), "the code to leave the window")
        keys = self.desktop.start_key_recorder()
        first.click("next")
        self.assert_keys(keys, ["Right"])

        # A second browser with the same code gets the plain 404, whatever it asks.
        second = self.desktop.start_browser("second-browser")
        self.assertEqual(second.open_for_pairing(url), (None, url))
        self.assertEqual(second.eval("return document.body.textContent"), "Not Found")
        token_path = url[len(self.origin):]
        self.assert_shut_out(second, [("GET", token_path), ("POST", token_path + "pair"),
                                      ("POST", token_path + "key/right")])
        # Nothing it did pressed anything: the next key is the first browser's.
        first.click("prev")
        self.assert_keys(keys, ["Left"])

        # "Pair a phone…": a fresh code; the first browser is shut out, the second pairs.
        choose_from_menu(self.program, self.desktop.tray, "top")
        self.program.log.wait_for_line("Phone page shows a fresh code")
        fresh = self.code(unlike=url)
        self.assertNotEqual(fresh, url)
        paired_path = paired_at[len(self.origin):]
        self.assert_shut_out(first, [("POST", paired_path + "key/right"),
                                     ("GET", paired_path), ("POST", token_path + "pair")])
        self.pair(second, fresh)
        second.click("track-next")
        self.assert_keys(keys, ["XF86AudioNext"])
        self.assertFalse(keys.lost_focus(), "the key recorder lost the keyboard focus")


if __name__ == "__main__":
    unittest.main()
