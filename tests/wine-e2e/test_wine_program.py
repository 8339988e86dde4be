"""The deployed Windows program under Wine, driven from the controller namespace as a phone
would: keys into a focused window, the beacon, the debugger output, its window and tray icon,
and Quit from the tray menu. A refused second start, which brings the program's window to the
front, is in test_wine_second_start."""

import unittest

from harness import config
from harness.program import STARTUP_LINES
from winestage import shared_stage
from winkeys import VK_LEFT, VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK, VK_RIGHT, presses
from wintray import TrayIcon

KEY_OF_COMMAND = {"left": VK_LEFT, "right": VK_RIGHT, "prev": VK_MEDIA_PREV_TRACK,
                  "next": VK_MEDIA_NEXT_TRACK}


def setUpModule():
    global stage
    stage = shared_stage()


class DebugOutputTest(unittest.TestCase):
    """On a program of its own: the program logs only so many datagram lines a second, and the
    other tests' bursts would spend them."""

    @classmethod
    def setUpClass(cls):
        cls.debug_start = len(stage.debug.lines())
        cls.program = stage.start_program_fully(log_name="program-debug.log")
        cls.addClassCleanup(cls.program.close)

    def test_debug_output_comes_in_order(self):
        stage.send(b"first of the debug test", b"last\0not part of the text")
        texts = ["first of the debug test", "last"]
        lines = stage.debug.wait_for(
            lambda lines: lines if any(l.endswith(" last") for l in lines) else None,
            "the debug line of the last datagram")
        # "<process id> <text>": only the program writes these.
        texts_seen = [line.split(" ", 1)[1] for line in lines[self.debug_start:] if " " in line]
        expected = STARTUP_LINES + [f"IP address: {stage.pair.pc_address}", "Service started"]
        self.assertEqual([t for t in texts_seen if t in expected], expected)
        first = texts_seen.index(texts[0])
        self.assertEqual(texts_seen[first:first + 2], texts)


class RunningProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Listening before the start, so that the first beacon and debug line are caught too.
        cls.beacons = stage.capture(config.BEACON_PORT)
        cls.program = stage.start_program_fully()
        cls.addClassCleanup(cls.program.close)
        # Started after the program, so that the key window holds the focus.
        cls.keys = stage.start_key_window()
        cls.addClassCleanup(cls.keys.close)

    def test_each_command_presses_and_releases_its_key_in_order(self):
        stage.send("left", "right", "prev", "next")
        self.assertEqual(self.keys.take(8), presses(VK_LEFT, VK_RIGHT, VK_MEDIA_PREV_TRACK,
                                                    VK_MEDIA_NEXT_TRACK))
        self.assertFalse(self.keys.lost_focus())

    def test_a_burst_arrives_whole_and_in_order(self):
        commands = ["next", "prev", "right", "left"] * 10
        stage.send(*commands)
        self.assertEqual(self.keys.take(2 * len(commands)),
                         presses(*(KEY_OF_COMMAND[c] for c in commands)))

    def test_junk_presses_nothing(self):
        junk = [b"RemoteCommand-SendKey-VK_left", b"RemoteCommand-SendKey-VK_LEFT ", b"",
                b"RemoteCommand-SendKey-VK_UP", b"\xff\xfe", b"x" * 600]
        # A real command after the junk: once its key is in, the junk has been dealt with.
        stage.send(*junk, "right")
        self.assertEqual(self.keys.take(2), presses(VK_RIGHT))

    def test_the_beacon_reaches_the_controller_with_the_pc_address(self):
        address = stage.pair.pc_address
        beacons = self.beacons.wait_for_count(3)
        self.assertEqual({b.payload for b in beacons}, {config.BEACON_PREFIX + address.encode()})
        self.assertEqual({b.source for b in beacons}, {address})


class WindowAndTrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tray = TrayIcon(stage)
        cls.program = stage.start_program_fully(log_name="program-tray.log")
        cls.addClassCleanup(cls.program.close)

    def test_window_shows_picture_host_and_address_and_the_tray_icon_appears_then_quit(self):
        window = stage.main_window()
        stage.screenshot("window.png")
        icon = self.tray.wait_for_icon()
        # The window, the taskbar and the icon in its tray, for people to look at.
        stage.screenshot("window-and-tray.png")

        # The picture: many colours in the window's left part; the fields: white text on black.
        picture = stage.pixels(window.x, window.y + window.height // 4, window.width // 3,
                               window.height // 2)
        colours = {picture[i:i + 3] for i in range(0, len(picture), 3)}
        self.assertGreater(len(colours), 50, "the window shows no picture")
        fields = stage.pixels(window.x + window.width * 3 // 4, window.y + 90,
                              window.width // 5, 70)
        self.assertIn(b"\xff\xff\xff", {fields[i:i + 3] for i in range(0, len(fields), 3)},
                      "no white text in the host name and address fields")

        menu = self.tray.open_menu(icon)
        stage.screenshot("tray-menu.png")
        # The entries must be readable: light text on the menu's dark background.
        self.assertGreater(self.tray.menu_contrast(menu), 0.5)
        self.tray.choose(menu, "Quit")
        self.assertEqual(self.program.wait_exit(), 0)
