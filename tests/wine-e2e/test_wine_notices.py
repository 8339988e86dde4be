"""The third-party notices travel with the Windows program: the deployed folder and the zip hold
THIRD-PARTY-NOTICES.txt, with the notice and licence of each part the program ships or compiles
in (the installer's copy is checked by test_wine_installer), and the tray menu opens them."""

import glob
import os
import unittest
import zipfile

from winestage import DIST_DIR, MINGW_BUILD_DIR, WindowTree, shared_stage, wait_until
from wintray import TrayIcon
from harness.xwindows import press_keys

NOTICES = "THIRD-PARTY-NOTICES.txt"

# Each part and words of its notice or licence that only its own text has.
EXPECTED = {
    "Qt": ["Qt5Core.dll", "The Qt Company Ltd", "GNU LESSER GENERAL PUBLIC LICENSE",
           "Version 3, 29 June 2007"],
    "GPL-3, which the LGPL-3 adds to": ["GNU GENERAL PUBLIC LICENSE",
                                        "TERMS AND CONDITIONS"],
    "QR Code generator": ["QR Code generator", "Project Nayuki", "Permission is hereby granted"],
    "GCC runtime": ["libstdc++-6.dll", "GCC RUNTIME LIBRARY EXCEPTION"],
    "mingw-w64 and winpthreads": ["libwinpthread-1.dll", "mingw-w64-libraries/winpthreads"],
}


class NoticesTest(unittest.TestCase):
    def check(self, text):
        for part, words in EXPECTED.items():
            for word in words:
                with self.subTest(part=part, word=word):
                    self.assertIn(word, text)
        # Only the tests use cpp-httplib (as their HTTP client): the program holds none of it.
        self.assertNotIn("cpp-httplib", text)

    def test_the_deployed_folder_holds_the_notices(self):
        with open(os.path.join(DIST_DIR, NOTICES), encoding="utf-8") as file:
            self.check(file.read())

    def test_the_zip_holds_the_same_notices(self):
        found = glob.glob(os.path.join(MINGW_BUILD_DIR, "packages", "*-windows-x64.zip"))
        self.assertEqual(len(found), 1, found)
        with zipfile.ZipFile(found[0]) as archive:
            names = [n for n in archive.namelist() if n.endswith("/" + NOTICES)]
            self.assertEqual(len(names), 1, archive.namelist())
            self.assertEqual(names[0].count("/"), 1)  # in the top folder, beside the program
            with open(os.path.join(DIST_DIR, NOTICES), "rb") as file:
                self.assertEqual(archive.read(names[0]), file.read())


class NoticesFromTheTrayTest(unittest.TestCase):
    def test_the_tray_menu_opens_the_notices(self):
        stage = shared_stage()
        tray = TrayIcon(stage)
        program = stage.start_program_fully(log_name="program-notices.log")
        self.addCleanup(program.close)
        menu = tray.open_menu(tray.wait_for_icon())
        tray.choose(menu, "Third-party notices")
        wait_until(lambda: WindowTree(stage.display).find_one(name="Third-party notices",
                                                              viewable=True),
                   "the window of the third-party notices")
        stage.screenshot("notices.png")
        self.assertIsNotNone(stage.main_window())  # About's window stays as it was
        # In front and taking input, though the main window is application-modal on Windows:
        # Escape closes it.
        press_keys(stage.display, "Escape")
        wait_until(lambda: WindowTree(stage.display).find_one(name="Third-party notices",
                                                              viewable=True) is None,
                   "the notices window to close on Escape")


if __name__ == "__main__":
    unittest.main()
