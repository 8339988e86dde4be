"""Who gets to run: one instance per network namespace, marked by an abstract socket name that no
file in /tmp can stand in for, and a refusal that always says why."""

import os
import subprocess
import unittest

from harness.desktop import Desktop
from harness.guard import SQUATTER
from harness.netns import NamespacePair

HERE = os.path.dirname(os.path.abspath(__file__))
PLANTED_TMP = os.path.join(HERE, "planted_tmp.sh")
# The program's user in the planted-/tmp runs: not root, which could open anything planted, and
# not nobody, who plants. It needs no account.
PROGRAM_UID = "4242"


def setUpModule():
    global desktop
    desktop = Desktop("single-instance").__enter__()
    unittest.addModuleCleanup(desktop.close)


class SingleInstanceTest(unittest.TestCase):
    def test_a_lock_file_planted_in_tmp_neither_blocks_nor_disables_the_guard(self):
        for kind in ("fifo", "file", "symlink", "socket"):
            with self.subTest(kind=kind):
                wrapper = [PLANTED_TMP, kind, PROGRAM_UID]
                # A FIFO would hold open() forever: the deadline turns that into a failure.
                with desktop.start_program(wrapper) as first:
                    first.log.wait_for_line("Service started")
                    with desktop.start_program(wrapper) as second:
                        self.assertEqual(second.wait_exit(), 1)
                        self.assertEqual(second.log.lines(), [
                            "Not starting: another instance is already running "
                            f"(pid {first.pid}, user {PROGRAM_UID})"])
                    self.assertTrue(first.running())

    def test_another_program_holding_the_name_is_named_and_the_start_refused_with_2(self):
        squatter = subprocess.Popen(
            desktop.pair.command(desktop.pair.pc, [
                "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                "/usr/bin/python3", "-c", SQUATTER]),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(squatter.wait)
        self.addCleanup(squatter.stdin.close)
        squatter_pid = int(squatter.stdout.readline())

        program = desktop.start_program()
        self.addCleanup(program.close)
        self.assertEqual(program.wait_exit(), 2)
        self.assertEqual(program.log.lines(), [
            "Not starting: the single-instance socket @VezoruRovorirReceiver is held by another "
            f"program, python3 (pid {squatter_pid}, user nobody)"])

    def test_instances_in_different_network_namespaces_both_run(self):
        first = desktop.start_program()
        self.addCleanup(first.close)
        first.log.wait_for_line("Service started")
        other_pair = NamespacePair()
        other_pair.__enter__()
        self.addCleanup(other_pair.close)

        second = desktop.start_program(pair=other_pair)
        self.addCleanup(second.close)
        second.log.wait_for_line("Service started")
        self.assertTrue(first.running())


if __name__ == "__main__":
    unittest.main()
