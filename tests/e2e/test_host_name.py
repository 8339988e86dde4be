"""A host name with letters beyond ASCII reaches the window and the log as the system holds it,
in the PC namespace's own UTS namespace (the window's host field shows the text the line logs)."""

import unittest

from harness.desktop import Desktop

# Sets the UTS namespace's host name (which `hostname` refuses for anything but ASCII letters,
# digits and hyphens; the kernel takes any bytes) and runs the program.
SET_HOST_NAME = ("python3", "-c",
                 "import os, socket, sys; socket.sethostname(sys.argv[1]); "
                 "os.execvp(sys.argv[2], sys.argv[2:])")


class HostNameTest(unittest.TestCase):
    def test_host_name_beyond_ascii_is_shown_as_it_is(self):
        with Desktop("host-name") as desktop:
            for name in ["Zoë-Ångström-PC", "Ωμέγα-ПК-電腦"]:
                with self.subTest(name=name):
                    program = desktop.start_program_fully(wrapper=(*SET_HOST_NAME, name))
                    lines = program.log.lines()
                    program.signal(15)
                    self.assertEqual(program.wait_exit(), 0)
                    host_lines = [l for l in lines if l.startswith("Host name: ")]
                    self.assertEqual(host_lines, [f"Host name: {name}"])


if __name__ == "__main__":
    unittest.main()
