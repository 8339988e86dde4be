"""A flood of datagrams from the network is dropped, not piled up: the program's memory stays
where it was, it keeps running, and it carries out the next command once the flood is over."""

import unittest

from harness.desktop import Desktop
from harness.network import flood_from_controller
from harness.polling import wait_until
from harness.processes import resident_kb

FLOOD_DATAGRAMS = 2_000_000
# Without a bound the program keeps a queued event for every datagram it has not logged yet,
# which a flood of this size takes to tens of megabytes here; with it, memory barely moves.
MAX_GROWTH_KB = 8 * 1024


class FloodTest(unittest.TestCase):
    def test_a_flood_is_dropped_instead_of_piling_up(self):
        with Desktop("flood") as desktop:
            program = desktop.start_program()
            program.log.wait_for_line("Service started")
            before = resident_kb(program.pid)

            flood_from_controller(desktop.pair, FLOOD_DATAGRAMS)

            # Whatever is still queued drains; a marker sent until it shows up proves the
            # program is back to handling each datagram.
            marker = b"after the flood"

            def marker_logged():
                desktop.send(marker)
                return "after the flood" in program.log.lines()
            wait_until(marker_logged, "the program to handle datagrams again", timeout=120,
                       interval=0.5)

            self.assertTrue(program.running())
            growth = resident_kb(program.pid) - before
            self.assertLess(growth, MAX_GROWTH_KB,
                            f"resident memory grew by {growth} kB during the flood")


if __name__ == "__main__":
    unittest.main()
