"""The program's windows seen from another Windows program (windowprobe.c), and hiding the main
window to the tray as a person does."""

import os

from harness.polling import wait_until
from winestage import HELPERS_DIR

PROBE = os.path.join(HELPERS_DIR, "tamblex-wine-windowprobe.exe")


def probe(stage, *args, timeout=120):
    """The probe's output lines."""
    result = stage.run_in_pc(["wine", PROBE, *args], timeout=timeout)
    return result.stdout.splitlines()


def hide_to_tray(stage, tray):
    """Chooses About in the tray menu of the shown main window, which hides it."""
    menu = tray.open_menu(tray.wait_for_icon())
    tray.choose(menu, "About")
    wait_until(lambda: stage.main_window() is None, "the main window to hide")
