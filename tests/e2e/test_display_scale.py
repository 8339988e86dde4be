"""The window on scaled displays: at 100, 125, 150 and 200 % (Qt's scale factor) the whole window
grows with its text, the longest address and a long host name show whole, and what it says about
the commands taken in fits its column. The screenshots stay in build/e2e/display-scale/."""

import os
import unittest

from harness.desktop import Desktop
from harness.network import set_pc_address
from harness.polling import wait_until
from harness.textbands import light_column_runs, light_row_bands, runs_after_widest_gap

# The longest dotted address, and a long host name, both of characters that stand apart in common
# fonts at any scale (letters such as "ct" may touch), so that each one is a run of light columns
# of its own.
ADDRESS = "192.168.100.123"
HOST_NAME = "2024-0123456789-0123456789"
SCALES = (1, 1.25, 1.5, 2)
# The form at 100 %: its size, the two rows (top, height) and the free column below them.
FORM_SIZE = (500, 558)
ADDRESS_ROW = (100, 22)
HOST_NAME_ROW = (130, 22)
COLUMN_LEFT = 290
STATUS_AREA = (160, 180)  # top, height


class ScaledWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Room for the window at twice its size.
        cls.desktop = Desktop("display-scale", screen="2400x1400x24",
                              pc_hostname=HOST_NAME).__enter__()
        cls.addClassCleanup(cls.desktop.close)
        set_pc_address(cls.desktop.pair, ADDRESS)

    def start(self, scale):
        return self.desktop.start_program_fully(environment={"QT_SCALE_FACTOR": str(scale)})

    def pixels(self, window, x, y, width, height, name=None):
        region = f"{width}x{height}+{window.x + x}+{window.y + y}"
        argv = ["import", "-window", "root", "-crop", region, "+repage"]
        if name:
            path = os.path.join(self.desktop.artifacts, name)
            self.assertEqual(self.desktop.display.tool(argv + [path]).returncode, 0)
        shot = self.desktop.display.tool(argv + ["-depth", "8", "rgb:-"], text=False)
        self.assertEqual(shot.returncode, 0, shot.stderr)
        return shot.stdout

    def field_glyphs(self, window, scale, row):
        """The runs of light columns of a row's field text, right of its label."""
        top, height = (round(value * scale) for value in row)
        left = round(COLUMN_LEFT * scale)
        width = window.width - left
        runs = light_column_runs(self.pixels(window, left, top, width, height), width, height)
        return runs_after_widest_gap(runs)

    def status_bands(self, window, scale):
        top, height = (round(value * scale) for value in STATUS_AREA)
        left = round(COLUMN_LEFT * scale)
        width = window.width - left
        return light_row_bands(self.pixels(window, left, top, width, height), width, height)

    def test_the_window_grows_with_the_scale_and_shows_every_text_whole(self):
        unscaled = None
        for scale in SCALES:
            with self.subTest(scale=scale):
                program = self.start(scale)
                try:
                    window = program.main_window()
                    self.pixels(window, 0, 0, window.width, window.height,
                                name=f"window-{round(scale * 100)}.png")
                    # The whole window grows by the scale.
                    unscaled = unscaled or (window.width, window.height)
                    self.assertGreaterEqual(window.width, FORM_SIZE[0] * scale - 1)
                    self.assertAlmostEqual(window.width, unscaled[0] * scale, delta=2)
                    self.assertAlmostEqual(window.height, unscaled[1] * scale, delta=2)
                    # Every letter of both fields on screen: a field too narrow for its text
                    # scrolls its first letters out of sight.
                    for text, row in ((ADDRESS, ADDRESS_ROW), (HOST_NAME, HOST_NAME_ROW)):
                        glyphs = self.field_glyphs(window, scale, row)
                        self.assertEqual(len(glyphs), len(text), f"{text}: columns {glyphs}")
                    # "No command received yet", one line below the rows.
                    self.assertEqual(len(self.status_bands(window, scale)), 1)
                finally:
                    program.close()

    def test_a_command_shows_below_the_host_name_in_three_lines(self):
        scale = 1.5
        program = self.start(scale)
        self.addCleanup(program.close)
        window = program.main_window()
        before = self.status_bands(window, scale)
        self.assertEqual(len(before), 1, before)
        self.desktop.send("right")

        def three_lines():
            bands = self.status_bands(window, scale)
            return bands if len(bands) == 3 else None
        # "Last command: Next", "from <address>", "at <time>".
        bands = wait_until(three_lines, "three lines below the host name")
        self.pixels(window, 0, 0, window.width, window.height, name="window-after-command.png")
        # Whole lines: about as tall as the one before (which reaches below the line with
        # its "y"), not cut to a sliver.
        for band in bands:
            self.assertGreater(band, before[0] / 2, bands)

if __name__ == "__main__":
    unittest.main()
