"""The end of the desktop session: a session manager logs out while the program runs, its window
shown or hidden in the tray. The program saves at once, without asking to interact with the
person or showing anything, asks not to be started again with the next session, and ends with
exit code 0 when the session manager tells it to."""

import unittest

from harness.desktop import Desktop
from harness.polling import wait_until
from harness.sessionmanager import SessionManager
from harness.tray import choose_from_menu

SM_RESTART_NEVER = 3  # RestartStyleHint


def setUpModule():
    global desktop
    desktop = Desktop("session-end").__enter__()
    unittest.addModuleCleanup(desktop.close)


class LogoutTest(unittest.TestCase):
    def test_logout_is_answered_at_once_without_a_window_and_die_ends_with_0(self):
        for shown in (True, False):
            with self.subTest(window="shown" if shown else "hidden in the tray"):
                with SessionManager(desktop.pair, desktop.artifacts) as manager, \
                        desktop.start_program_fully(manager.program_environment) as program:
                    self.log_out_and_die(manager, program, shown)

    def log_out_and_die(self, manager, program, shown):
        manager.wait_for("registered")
        if not shown:
            choose_from_menu(program, desktop.tray, "About")
            program.wait_main_window(viewable=False)

        manager.send("logout")
        manager.wait_for("save-yourself-done 1")
        self.assertNotIn("interact-request", manager.events())
        self.assertIsNone(program.notice())
        self.assertEqual(program.main_window().viewable, shown)
        self.assertTrue(program.running())

        manager.send("die")
        self.assertEqual(program.wait_exit(), 0)
        self.assertIsNone(program.notice())
        wait_until(lambda: program.tray_icon(desktop.tray) is None, "the tray icon to go")
        # The last word on restarting, given as it saved.
        hints = [event for event in manager.events() if event.startswith("restart-hint ")]
        self.assertEqual(hints[-1:], [f"restart-hint {SM_RESTART_NEVER}"])


if __name__ == "__main__":
    unittest.main()
