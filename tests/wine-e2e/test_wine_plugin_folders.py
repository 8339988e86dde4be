"""Qt's plug-ins come from the program's folder only, under Wine as on Windows: the probe
image-format plug-in of the tests (tests/probeplugin, a DLL here) planted in the folder the
program is started from is never loaded, while one beside the executable is; the deployed
platform plug-in (platforms/qwindows.dll) still loads, or no window would show."""

import os
import shutil
import unittest

from winestage import DIST_DIR, MINGW_BUILD_DIR, PROGRAM_EXE, shared_stage, windows_path

PROBE_PLUGIN = os.path.join(MINGW_BUILD_DIR, "tests", "probeplugin",
                            "tamblex-probe-imageformat.dll")
MARKER = "probe-plugin-loaded"  # what the probe leaves in the current directory once loaded


def _plant(folder, subfolder):
    target = os.path.join(folder, subfolder, "imageformats")
    os.makedirs(target, exist_ok=True)
    shutil.copy(PROBE_PLUGIN, target)


class PluginFoldersTest(unittest.TestCase):
    def test_plugins_load_from_the_program_folder_only(self):
        stage = shared_stage()
        # (where the probe is planted, below which folder, whether the program loads it)
        cases = [
            ("start folder", ["", "plugins", "platforms"], False),
            ("program folder", [""], True),
            ("program folder", ["plugins"], True),
        ]
        for number, (where, subfolders, loaded) in enumerate(cases):
            with self.subTest(where=where, subfolders=subfolders):
                root = os.path.join(stage.artifacts, "plugin-folders", f"case-{number}")
                shutil.rmtree(root, ignore_errors=True)
                program_folder = os.path.join(root, "program")
                start_folder = os.path.join(root, "start")
                shutil.copytree(DIST_DIR, program_folder)
                os.makedirs(start_folder)
                for subfolder in subfolders:
                    _plant(program_folder if where == "program folder" else start_folder,
                           subfolder)

                # Fully up means its window is drawn, with the picture read from its PNG.
                program = stage.start_program_fully(
                    windows_path(os.path.join(program_folder, PROGRAM_EXE)),
                    f"plugin-folders-{number}.log", cwd=start_folder)
                program.close()
                self.assertEqual(os.path.exists(os.path.join(start_folder, MARKER)), loaded)


if __name__ == "__main__":
    unittest.main()
