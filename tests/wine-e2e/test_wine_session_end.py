"""The end of the session under Windows: signing out (ENDSESSION_LOGOFF) and the Restart Manager
closing programs for an installer (ENDSESSION_CLOSEAPP), sent to the program's windows as Windows
sends them, with its window shown or hidden in the tray. The program agrees at once, shows
nothing, and ends with exit code 0, its single-instance mark gone."""

import unittest

from windowprobe import hide_to_tray, probe
from winestage import shared_stage
from wintray import TrayIcon


def setUpModule():
    global stage
    stage = shared_stage()


class EndSessionTest(unittest.TestCase):
    def test_the_session_may_end_at_once_and_the_program_ends_with_it(self):
        tray = TrayIcon(stage)
        for reason in ("logoff", "closeapp"):
            for shown in (True, False):
                where = "shown" if shown else "hidden"
                with self.subTest(reason=reason, window=where), stage.start_program_fully(
                        log_name=f"program-end-session-{reason}-{where}.log") as program:
                    if not shown:
                        hide_to_tray(stage, tray)
                    self.assertEqual(probe(stage, "end-session", reason, timeout=180),
                                     ["query 1", "new-windows 0", "exit 0", "mark gone"])
                    self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
