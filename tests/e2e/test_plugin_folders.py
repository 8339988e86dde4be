"""Qt's plug-ins come from the program's own folder only. An image-format plug-in of the tests'
own that claims PNG (tests/probeplugin) is planted in the folder the program is started from,
where a downloaded archive or a shared drive could put one, and must never be loaded; planted
beside the executable, as a deployed folder holds plug-ins, it is loaded."""

import os
import shutil
import unittest

from harness import config
from harness.desktop import Desktop

MARKER = "probe-plugin-loaded"  # what the probe leaves in the current directory once loaded


def _plant(folder, subfolder):
    target = os.path.join(folder, subfolder, "imageformats")
    os.makedirs(target, exist_ok=True)
    shutil.copy(config.PROBE_PLUGIN, target)


class PluginFoldersTest(unittest.TestCase):
    def test_plugins_load_from_the_program_folder_only(self):
        # (where the probe is planted, below which folder, whether the program loads it)
        cases = [
            ("start folder", ["", "plugins", "platforms"], False),
            ("program folder", [""], True),
            ("program folder", ["plugins"], True),
        ]
        with Desktop("plugin-folders") as desktop:
            for number, (where, subfolders, loaded) in enumerate(cases):
                with self.subTest(where=where, subfolders=subfolders):
                    root = os.path.join(desktop.artifacts, f"case-{number}")
                    shutil.rmtree(root, ignore_errors=True)
                    program_folder = os.path.join(root, "program")
                    start_folder = os.path.join(root, "start")
                    os.makedirs(program_folder)
                    os.makedirs(start_folder)
                    executable = shutil.copy(config.PROGRAM, program_folder)
                    for subfolder in subfolders:
                        _plant(program_folder if where == "program folder" else start_folder,
                               subfolder)

                    # Fully up means its window and tray icon are drawn: their PNG images
                    # have been read by then.
                    program = desktop.start_program_fully(
                        wrapper=("env", "-C", start_folder), executable=executable)
                    program.signal(15)
                    self.assertEqual(program.wait_exit(), 0)
                    self.assertEqual(os.path.exists(os.path.join(start_folder, MARKER)), loaded)


if __name__ == "__main__":
    unittest.main()
