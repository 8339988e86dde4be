"""A second start while the program runs: it brings the running instance's window forward and
exits with 1. Only a start of this very program by the same user can ask that, and whatever
connects to the single-instance socket is taken off it, so refusals keep working however many
came before."""

import os
import subprocess
import unittest

from harness.desktop import Desktop
from harness.guard import SQUATTER
from harness.polling import wait_until
from harness.tray import choose_from_menu

# A user other than the program's (root), and the program's name as a squatter's argv[0].
OTHER_USER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
PROGRAM_NAME = "tamblex-slideshow-controller"

# Connects to the single-instance socket, sends a request and prints what came back once the
# other end closed the connection ("closed"), or "open" when it is still open after the timeout.
ASK = """
import socket, sys
ask = socket.socket(socket.AF_UNIX)
ask.settimeout(30)
ask.connect(b"\\0VezoruRovorirReceiver")
try:
    ask.sendall(sys.argv[1].encode())
    print("closed" if ask.recv(1) == b"" else "answered")
except (BrokenPipeError, ConnectionResetError):
    print("closed")  # before it was all sent
except socket.timeout:
    print("open")
"""

# Connects COUNT times, closing each connection at once as a refused start does; prints how
# many connections were taken.
CONNECT_MANY = """
import socket, sys
taken = 0
for _ in range(int(sys.argv[1])):
    probe = socket.socket(socket.AF_UNIX)
    probe.settimeout(10)
    try:
        probe.connect(b"\\0VezoruRovorirReceiver")
    except OSError:
        break
    finally:
        probe.close()
    taken += 1
print(taken)
"""


def setUpModule():
    global desktop
    desktop = Desktop("second-start").__enter__()
    unittest.addModuleCleanup(desktop.close)


def focused_window():
    return int(desktop.display.tool(["xdotool", "getwindowfocus"]).stdout.strip() or 0)


def python_in_pc(script, *args, user=()):
    result = desktop.pair.run(desktop.pair.pc, [*user, "/usr/bin/python3", "-c", script, *args],
                              capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(result.stderr)
    return result.stdout.strip()


class SecondStartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = desktop.start_program_fully()
        cls.addClassCleanup(cls.program.close)

    def hide_window(self):
        choose_from_menu(self.program, desktop.tray, "About")
        self.program.wait_main_window(viewable=False)

    def test_a_second_start_shows_the_hidden_window_active_and_exits_1(self):
        for round in (1, 2):
            with self.subTest(round=round):
                self.hide_window()
                with desktop.start_program() as second:
                    self.assertEqual(second.wait_exit(), 1)
                    self.assertEqual(second.log.lines(), [
                        "Not starting: another instance is already running "
                        f"(pid {self.program.pid}, user root)"])
                window = self.program.wait_main_window(viewable=True)
                desktop.display.screenshot(os.path.join(desktop.artifacts,
                                                        f"shown-by-second-start-{round}.png"))
                wait_until(lambda: focused_window() == window.id, "the shown window to be active")
                self.assertIsNone(self.program.notice())

    def test_another_user_cannot_show_the_window(self):
        self.hide_window()
        with desktop.start_program(wrapper=OTHER_USER) as second:
            self.assertEqual(second.wait_exit(), 1)
        # Sent by hand as well, in case a start of another user did ask: closed unread.
        self.assertEqual(python_in_pc(ASK, "show\n", user=OTHER_USER), "closed")
        self.assertFalse(self.program.main_window().viewable)
        self.assertTrue(self.program.running())
        # The same request from the program's own user is what shows it.
        self.assertEqual(python_in_pc(ASK, "show\n"), "closed")
        self.program.wait_main_window(viewable=True)

    def test_connections_do_not_pile_up_and_a_later_start_is_still_refused_with_1(self):
        # More than the socket's backlog holds (4096): each refused start connects once.
        self.assertEqual(python_in_pc(CONNECT_MANY, "4200"), "4200")
        self.assertEqual(python_in_pc(CONNECT_MANY, "4200", user=OTHER_USER), "4200")
        with desktop.start_program() as later:
            self.assertEqual(later.wait_exit(), 1)
        self.assertTrue(self.program.running())


class ImpostorTest(unittest.TestCase):
    def test_a_holder_named_like_the_program_is_another_program(self):
        """A process of another user can name itself anything through argv[0]; what it runs is
        not the program, so the start is refused with 2 and the holder shown as what it is."""
        squatter = subprocess.Popen(
            desktop.pair.command(desktop.pair.pc, [
                *OTHER_USER, "bash", "-c", 'exec -a "$0" /usr/bin/python3 -c "$1"',
                PROGRAM_NAME, SQUATTER]),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(squatter.wait)
        self.addCleanup(squatter.stdout.close)
        self.addCleanup(squatter.stdin.close)
        squatter_pid = int(squatter.stdout.readline())
        with open(f"/proc/{squatter_pid}/cmdline", "rb") as cmdline:
            self.assertEqual(cmdline.read().split(b"\0")[0], PROGRAM_NAME.encode())

        for who, wrapper in (("root", ()), ("another user", ["setpriv", "--reuid=4242",
                                                              "--regid=4242", "--clear-groups"])):
            with self.subTest(started_by=who), desktop.start_program(wrapper=wrapper) as program:
                self.assertEqual(program.wait_exit(), 2)
                self.assertEqual(program.log.lines(), [
                    "Not starting: the single-instance socket @VezoruRovorirReceiver is held by "
                    f"another program, python3 (pid {squatter_pid}, user nobody)"])


if __name__ == "__main__":
    unittest.main()
