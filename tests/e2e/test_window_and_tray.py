"""The main window and the tray entry: close to the tray behind a notice, show again from the
tray, the tray menu's About, Third-party notices, About Qt and Quit. Driven with real pointer and key input on the X screen."""

import os
import shutil
import unittest

from harness import config
from harness.desktop import Desktop
from harness.polling import wait_until
from harness.tray import choose_from_menu, click_icon
from harness.xwindows import WindowTree, focus, press_keys


def setUpModule():
    global desktop
    desktop = Desktop("window-and-tray").__enter__()
    unittest.addModuleCleanup(desktop.close)


def close_to_tray(test, program, screenshot=None):
    """Closes the main window as a window manager's close button does and answers the notice."""
    main = program.main_window()
    result = desktop.display.tool([config.CLOSE_WINDOW, str(main.id)])
    test.assertEqual(result.returncode, 0, result.stderr)
    notice = wait_until(program.notice, "the notice after closing the window")
    # The notice comes first; the window goes only once it is answered.
    test.assertTrue(program.main_window().viewable)
    if screenshot:
        desktop.display.screenshot(os.path.join(desktop.artifacts, screenshot))
    focus(desktop.display, notice.id)
    press_keys(desktop.display, "Return")
    program.wait_main_window(viewable=False)
    test.assertIsNone(program.notice())
    test.assertTrue(program.running())
    test.assertIsNotNone(program.wait_tray_icon(desktop.tray))


class WindowAndTrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = desktop.start_program_fully()
        cls.addClassCleanup(cls.program.close)
        # The whole screen with the window and the tray icon, for people to look at.
        shot = desktop.display.screenshot(os.path.join(desktop.artifacts, "screenshot.png"))
        shutil.copy(shot, os.path.join(config.ARTIFACTS, "screenshot.png"))

    def test_fields_show_text(self):
        # The counterpart of the port-taken test's check that they stay blank.
        self.assertGreater(self.program.field_text_brightness(), 0.5)

    def test_close_hides_behind_a_notice_each_time_and_the_tray_icon_shows_it_again(self):
        for round in (1, 2):
            with self.subTest(round=round):
                close_to_tray(self, self.program, screenshot=f"notice-{round}.png")
                click_icon(self.program, desktop.tray)
                self.assertIsNone(self.program.notice())


class TrayMenuTest(unittest.TestCase):
    def setUp(self):
        self.program = desktop.start_program_fully()
        self.addCleanup(self.program.close)

    def assert_quits_cleanly(self):
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertNotIn("Service stopped", self.program.log.lines())
        wait_until(lambda: self.program.tray_icon(desktop.tray) is None, "the tray icon to go")

    def test_about_hides_the_shown_window_and_shows_the_hidden_one(self):
        choose_from_menu(self.program, desktop.tray, "About")
        self.program.wait_main_window(viewable=False)
        choose_from_menu(self.program, desktop.tray, "About")
        self.program.wait_main_window(viewable=True)

    def test_notices_and_about_qt_open_their_windows(self):
        for entry, title in [("Third-party notices", "Third-party notices"),
                             ("About Qt", "About Qt")]:
            with self.subTest(entry=entry):
                choose_from_menu(self.program, desktop.tray, entry)
                wait_until(lambda: WindowTree(desktop.display).find(
                    name=title, top_level=True, viewable=True), f"the window {title!r}")
        self.assertTrue(self.program.main_window().viewable)  # About stays as it was

    def test_quit_while_the_window_is_shown_exits_0(self):
        choose_from_menu(self.program, desktop.tray, "Quit")
        self.assert_quits_cleanly()

    def test_quit_after_closing_to_the_tray_exits_0(self):
        close_to_tray(self, self.program)
        choose_from_menu(self.program, desktop.tray, "Quit")
        self.assert_quits_cleanly()


if __name__ == "__main__":
    unittest.main()
