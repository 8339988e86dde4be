"""Standard error that nobody reads, or whose reader has gone, never holds up or ends the
program: keys are still pressed and SIGTERM still ends it."""

import os
import select
import signal
import time
import unittest

from harness.desktop import Desktop
from harness.keys import kinds_and_keys, presses_and_releases
from harness.polling import DEFAULT_TIMEOUT, wait_until

# A datagram of junk as long as a datagram may be: its line is among the longest the program
# writes.
JUNK = b"j" * 500


def fill_pipe(write_end):
    """Fills a pipe to the brim through a non-blocking description of its own."""
    filler = os.open(f"/proc/self/fd/{write_end}", os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(filler, b"f" * 1023 + b"\n")
    except BlockingIOError:
        pass
    finally:
        os.close(filler)


def read_until(read_end, marker, timeout=DEFAULT_TIMEOUT):
    """Reads a pipe until `marker` has come; TimeoutError otherwise."""
    seen = b""
    deadline = time.monotonic() + timeout
    while marker not in seen:
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
            raise TimeoutError(f"no {marker!r} on the pipe; read so far: {seen[-500:]!r}")
        chunk = os.read(read_end, 4096)
        if not chunk:
            raise TimeoutError(f"the pipe closed without {marker!r}")
        seen += chunk
    return seen


class LogOutputTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop("log-output").__enter__()
        self.addCleanup(self.desktop.close)
        self.keys = self.desktop.start_key_recorder()

    def start_program(self, write_end, environment=None):
        program = self.desktop.start_program(stderr=write_end, environment=environment)
        os.close(write_end)  # the program holds the only write end now
        return program

    def wait_until_it_presses_keys(self, program):
        """Sends Right until a key press arrives: the program is up and receiving."""
        def pressed():
            self.assertTrue(program.running(), "the program ended")
            self.desktop.send("right")
            return self.keys.events()
        wait_until(pressed, "a key press from the program", timeout=60, interval=0.5)

    def check_keys_and_sigterm(self, program):
        self.desktop.send(*[JUNK] * 40, "left")

        def left_keys():
            return [e for e in self.keys.events() if e.keysym == "Left"]
        wait_until(lambda: len(left_keys()) >= 2, "Left to be pressed and released")
        self.assertEqual(kinds_and_keys(left_keys()), presses_and_releases("Left"))
        self.assertTrue(program.running())
        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)

    def test_a_full_pipe_that_nobody_reads(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        fill_pipe(write_end)
        program = self.start_program(write_end)
        self.wait_until_it_presses_keys(program)
        self.check_keys_and_sigterm(program)

    def test_a_full_pipe_and_qt_writing_its_own_messages(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        fill_pipe(write_end)
        # Qt's debug messages of every category: many, from start-up on, on the GUI thread.
        program = self.start_program(write_end, {"QT_LOGGING_RULES": "*.debug=true"})
        self.wait_until_it_presses_keys(program)
        self.check_keys_and_sigterm(program)

    def test_a_pipe_whose_reader_goes_while_it_runs(self):
        read_end, write_end = os.pipe()
        program = self.start_program(write_end)
        try:
            read_until(read_end, b"Service started\n")
        finally:
            os.close(read_end)
        self.wait_until_it_presses_keys(program)
        self.check_keys_and_sigterm(program)

    def test_a_pipe_without_reader_from_the_start(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        program = self.start_program(write_end)
        self.wait_until_it_presses_keys(program)
        self.check_keys_and_sigterm(program)


if __name__ == "__main__":
    unittest.main()
