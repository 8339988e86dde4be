"""The network core's broadcasting endpoint (through tamblex-beacon-probe) in the PC namespace,
heard in the controller namespace: exact bytes on the wire, and tamblex-remote discover."""

import subprocess
import unittest

from harness import config
from harness.netns import NamespacePair
from harness.network import DatagramCapture


class BeaconAcrossNamespacesTest(unittest.TestCase):
    def setUp(self):
        self.pair = NamespacePair().__enter__()
        self.addCleanup(self.pair.close)
        self.artifacts = config.artifact_dir("beacon-across-namespaces")

    def start_probe(self, count):
        probe = self.pair.popen(self.pair.pc, [config.BEACON_PROBE, self.pair.pc_address, count],
                                stdout=subprocess.DEVNULL)
        self.addCleanup(probe.wait)
        self.addCleanup(probe.kill)
        return probe

    def test_beacons_arrive_as_the_exact_announcement(self):
        with DatagramCapture(self.pair, self.pair.controller, config.BEACON_PORT,
                             f"{self.artifacts}/capture.log") as capture:
            probe = self.start_probe(5)
            received = capture.wait_for_count(5)
            self.assertEqual(probe.wait(30), 0)
        expected = config.BEACON_PREFIX + self.pair.pc_address.encode()
        self.assertEqual([d.payload for d in received], [expected] * 5)
        self.assertTrue(all(d.source == self.pair.pc_address for d in received))

    def test_discover_prints_each_receiver_once(self):
        discover = self.pair.popen(self.pair.controller,
                                   [config.REMOTE, "discover", "--seconds", "4"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(discover.kill)
        # Far more beacons than discover listens for, so it hears several whenever it binds.
        self.start_probe(60)
        out, err = discover.communicate(timeout=60)
        self.assertEqual(discover.returncode, 0, err)
        self.assertEqual(out, self.pair.pc_address + "\n")

    def test_discover_without_receivers_fails(self):
        result = self.pair.run(self.pair.controller,
                               [config.REMOTE, "discover", "--seconds", "1"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("no receiver", result.stderr)


if __name__ == "__main__":
    unittest.main()
