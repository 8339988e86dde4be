"""A second start while the program runs, hidden in the tray: the running instance shows its
window and brings it to the front, the second start exits with 1, and the first goes on
receiving."""

import unittest

from harness.polling import wait_until
from windowprobe import hide_to_tray, probe
from winestage import shared_stage
from winkeys import VK_LEFT, presses
from wintray import TrayIcon


def setUpModule():
    global stage
    stage = shared_stage()


def foreground():
    return probe(stage, "foreground")


def wait_until_active():
    """Waits until the main window is the active (foreground) one; says what was seen if not."""
    seen = []

    def active():
        seen.append(foreground())
        return "main-window-active yes" in seen[-1]
    try:
        wait_until(active, "the main window to be the active one")
    except TimeoutError as error:
        raise TimeoutError(f"{error}; last seen: {seen[-1]}") from None


class SecondStartTest(unittest.TestCase):
    def test_a_second_start_shows_the_hidden_window_in_front_and_exits_1(self):
        with stage.start_program_fully(log_name="program-second-start.log") as program:
            hide_to_tray(stage, TrayIcon(stage))
            self.assertIn("main-window hidden", foreground())

            second = stage.start_program(log_name="second-start.log")
            self.assertEqual(second.wait_exit(), 1)
            wait_until(stage.main_window, "the main window to be shown")
            wait_until_active()
            stage.screenshot("shown-by-second-start.png")
            self.assertTrue(program.running())

            # Still pressing keys, into a window that takes the focus back.
            with stage.start_key_window() as keys:
                stage.send("left")
                self.assertEqual(keys.take(2), presses(VK_LEFT))


if __name__ == "__main__":
    unittest.main()
