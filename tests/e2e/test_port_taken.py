"""Another program holds UDP port 19617 in the PC namespace before the program starts."""

import unittest

from harness import config
from harness.desktop import Desktop


class PortTakenTest(unittest.TestCase):
    def test_window_and_tray_come_up_without_receiver_or_beacon(self):
        desktop = Desktop("port-taken").__enter__()
        self.addCleanup(desktop.close)
        holder = desktop.capture(config.COMMAND_PORT, namespace=desktop.pair.pc)
        beacons = desktop.capture(config.BEACON_PORT)

        program = desktop.start_program()
        program.log.wait_for_line("Processing thread started")
        program.wait_main_window()
        program.wait_tray_icon(desktop.tray)

        # A beacon would go out about a second after start-up; give it several.
        with self.assertRaises(TimeoutError):
            beacons.wait_for_count(1, timeout=5)
        self.assertTrue(program.running())
        lines = program.log.lines()
        self.assertNotIn("Receiver initialized", lines)
        self.assertIn("Cannot receive commands on UDP port 19617: Address already in use", lines)
        # The fields stay empty: the host lookup that fills them is never made.
        self.assertFalse([l for l in lines if l.startswith(("Host name:", "IP address:"))])
        self.assertEqual(program.field_text_brightness(), 0)
        self.assertNotIn("Service started", lines)
        # The port really was the holder's all along.
        desktop.send("left")
        self.assertEqual(holder.wait_for_count(1)[0].payload, b"RemoteCommand-SendKey-VK_LEFT")


if __name__ == "__main__":
    unittest.main()
