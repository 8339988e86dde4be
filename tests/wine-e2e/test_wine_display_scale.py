"""The Windows program on scaled displays, under Wine: with the display at 100, 125, 150 and
200 % (LogPixels 96 to 192, as Windows' display settings set it) the whole window grows with its
text, the longest address and a long host name show whole, and a command's text fits below the
host name. A stage of its own, with room for the window at twice its size. The screenshots stay
in build-mingw/wine-e2e/window-<percent>.png."""

import unittest

from harness.network import set_pc_address
from harness.textbands import light_column_runs, light_row_runs, runs_after_widest_gap
from winestage import Stage, wait_until

ADDRESS = "192.168.100.123"
# A long host name of the characters that stand apart in the address's font at every scale
# (in Wine's, "4-" or "45" may touch), so that each is a run of light columns of its own.
HOST_NAME = "19216810012319216810012319"
SCALES = (1, 1.25, 1.5, 2)
FORM_SIZE = (500, 558)
# The form's right column at 100 %: from its left edge, and from above the address row to the
# bottom of the free area below the host name.
COLUMN_LEFT = 275
COLUMN_TOP = 80
COLUMN_BOTTOM = 350
# The window frame's edges, light in Wine's theme, are kept out of the pictures.
FRAME = 8


def setUpModule():
    global stage
    stage = Stage(screen="2400x1400x24", desktop_size=(2300, 1300), pc_hostname=HOST_NAME).open()
    unittest.addModuleCleanup(stage.close)
    set_pc_address(stage.pair, ADDRESS)


def set_display_scale(scale):
    # Read by each program as it starts.
    stage.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", str(round(96 * scale)), "REG_DWORD")


class Column:
    """The lines of text in the window's right column: the address row, the host-name row and
    what the program says below them, each as its rows and its light columns."""

    def __init__(self, window, scale):
        self.left = window.x + round(COLUMN_LEFT * scale)
        self.width = window.x + window.width - FRAME - self.left
        top = window.y + round(COLUMN_TOP * scale)
        height = round((COLUMN_BOTTOM - COLUMN_TOP) * scale)
        self.lines = [(top + start, top + end) for start, end in light_row_runs(
            stage.pixels(self.left, top, self.width, height), self.width, height)]

    def glyphs(self, line):
        """The runs of light columns of a row's field text, right of its label."""
        top, end = self.lines[line]
        rgb = stage.pixels(self.left, top, self.width, end - top)
        return runs_after_widest_gap(light_column_runs(rgb, self.width, end - top))


class ScaledWindowTest(unittest.TestCase):
    def start(self, scale):
        set_display_scale(scale)
        program = stage.start_program_fully(log_name=f"program-{round(scale * 100)}.log")
        self.addCleanup(program.close)
        return program

    def test_the_window_grows_with_the_scale_and_shows_every_text_whole(self):
        unscaled = None
        for scale in SCALES:
            with self.subTest(scale=scale):
                program = self.start(scale)
                try:
                    window = stage.main_window()
                    stage.display.tool(["import", "-window", "root", "-crop",
                                        f"{window.width}x{window.height}+{window.x}+{window.y}",
                                        "+repage",
                                        f"{stage.artifacts}/window-{round(scale * 100)}.png"])
                    unscaled = unscaled or (window.width, window.height)
                    self.assertGreaterEqual(window.width, FORM_SIZE[0] * scale)
                    # The frame grows less than its contents: a few pixels of slack.
                    self.assertAlmostEqual(window.width, unscaled[0] * scale, delta=8 * scale)
                    self.assertAlmostEqual(window.height, unscaled[1] * scale, delta=16 * scale)
                    column = Column(window, scale)
                    # The address, the host name and "No command received yet".
                    self.assertEqual(len(column.lines), 3, column.lines)
                    for line, text in enumerate((ADDRESS, HOST_NAME)):
                        glyphs = column.glyphs(line)
                        self.assertEqual(len(glyphs), len(text), f"{text}: columns {glyphs}")
                finally:
                    program.close()

    def test_a_command_shows_below_the_host_name(self):
        scale = 1.5
        self.start(scale)
        window = stage.main_window()
        self.assertEqual(len(Column(window, scale).lines), 3)
        stage.send("right")

        def five_lines():
            lines = Column(window, scale).lines
            return lines if len(lines) == 5 else None
        # "Last command: Next", "from <address>", "at <time>" below the two rows.
        lines = wait_until(five_lines, "three lines below the host name")
        stage.display.tool(["import", "-window", "root", "-crop",
                            f"{window.width}x{window.height}+{window.x}+{window.y}", "+repage",
                            f"{stage.artifacts}/window-after-command.png"])
        self.assertEqual(len(lines), 5, lines)


if __name__ == "__main__":
    unittest.main()
