"""The address the program shows and announces is the one its broadcast leaves from: that of
the interface the default route goes out of, whatever other interfaces the PC has, and it
follows the network while the program runs. Without a route there is nothing to announce."""

import subprocess
import unittest

from harness import config
from harness.desktop import Desktop
from harness.polling import wait_until

# A container bridge and its usual address, beside the LAN interface.
BRIDGE_ADDRESS = "172.17.0.1"


def ip(namespace, *args):
    subprocess.run(["ip", "-n", namespace, *args], check=True, capture_output=True)


class BeaconAddressTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop("beacon-address").__enter__()
        self.addCleanup(self.desktop.close)
        self.pair = self.desktop.pair
        self.beacons = self.desktop.capture(config.BEACON_PORT)

    def beacon(self, address):
        return config.BEACON_PREFIX + address.encode()

    def wait_for_beacon(self, address):
        """Waits for a beacon carrying `address`; returns every beacon so far."""
        expected = self.beacon(address)
        return wait_until(
            lambda: (lambda all: all if expected in [b.payload for b in all] else None)(
                self.beacons.datagrams()),
            f"a beacon for {address}")

    def test_a_second_interface_does_not_take_the_address(self):
        pc = self.pair.pc
        ip(pc, "link", "add", "tbxbridge", "type", "bridge")
        ip(pc, "addr", "add", f"{BRIDGE_ADDRESS}/16", "dev", "tbxbridge")
        ip(pc, "link", "set", "tbxbridge", "up")

        program = self.desktop.start_program_fully()
        self.beacons.wait_for_count(3)
        address = self.pair.pc_address
        self.assertEqual({b.payload for b in self.beacons.datagrams()}, {self.beacon(address)})
        addresses = [l for l in program.log.lines() if l.startswith("IP address:")]
        self.assertEqual(addresses, [f"IP address: {address}"])

    def test_the_address_follows_the_network_coming_up_and_renumbering(self):
        pc, device = self.pair.pc, self.pair.pc_device
        # As at a login before the network is there: the link, but no address and no route.
        ip(pc, "addr", "flush", "dev", device)
        ip(pc, "route", "flush", "dev", device)

        program = self.desktop.start_program_fully()
        lines = program.log.lines()
        self.assertIn("IP address: none (Network is unreachable)", lines)
        self.assertFalse([l for l in lines if l.startswith("IP address: ") and "none" not in l])

        address = self.pair.pc_address
        ip(pc, "addr", "add", f"{address}/24", "dev", device)
        ip(pc, "route", "add", "default", "dev", device)
        program.log.wait_for_line(f"IP address: {address}")
        # Nothing went out before the address did, and everything since carries it.
        self.assertEqual({b.payload for b in self.wait_for_beacon(address)},
                         {self.beacon(address)})

        # Renumbered, as by a new DHCP lease in the same network.
        renumbered = address.rsplit(".", 1)[0] + ".7"
        ip(pc, "addr", "del", f"{address}/24", "dev", device)
        ip(pc, "addr", "add", f"{renumbered}/24", "dev", device)
        ip(pc, "route", "replace", "default", "dev", device)
        program.log.wait_for_line(f"IP address: {renumbered}")
        after = self.wait_for_beacon(renumbered)
        payloads = [b.payload for b in after]
        first_new = payloads.index(self.beacon(renumbered))
        self.assertEqual(set(payloads[first_new:]), {self.beacon(renumbered)})
        self.assertEqual(set(payloads[:first_new]), {self.beacon(address)})
        self.assertTrue(program.running())


if __name__ == "__main__":
    unittest.main()
