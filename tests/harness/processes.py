"""Child processes whose output lines are collected as they come, so tests can wait for them."""

import os
import signal
import subprocess
import threading
import time

from harness.polling import DEFAULT_TIMEOUT


class LineCollector:
    """Reads a byte stream in a thread and keeps its lines (without the line feed)."""

    def __init__(self, stream, log_path=None):
        self._lines = []
        self._closed = False
        self._changed = threading.Condition()
        self._log = open(log_path, "wb") if log_path else None
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            if self._log:
                self._log.write(raw)
                self._log.flush()
            line = raw[:-1] if raw.endswith(b"\n") else raw
            with self._changed:
                self._lines.append(line.decode("utf-8", errors="backslashreplace"))
                self._changed.notify_all()
        with self._changed:
            self._closed = True
            self._changed.notify_all()
        if self._log:
            self._log.close()

    def lines(self):
        with self._changed:
            return list(self._lines)

    def wait_for(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        """Waits until predicate(lines) is truthy and returns its value; TimeoutError otherwise."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                value = predicate(self._lines)
                if value:
                    return value
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self._closed:
                    tail = "\n  ".join(self._lines[-20:])
                    state = "the stream ended" if self._closed else f"{timeout:.0f} s passed"
                    raise TimeoutError(f"{state} without {what}; last lines:\n  {tail}")
                self._changed.wait(remaining)

    def wait_for_line(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_for(lambda lines: text in lines, f"the line {text!r}", timeout)

    def join(self, timeout=DEFAULT_TIMEOUT):
        self._thread.join(timeout)


class Child:
    """A started process with one collected output stream; killed on close if still running.
    With `output_fd` the stream goes to that descriptor instead and is not collected (output is
    None)."""

    def __init__(self, argv, stream="stdout", log_path=None, env=None, output_fd=None,
                 stdin=False):
        pipes = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        pipes[stream] = subprocess.PIPE if output_fd is None else output_fd
        self.process = subprocess.Popen(argv, env=env,
                                        stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                        start_new_session=True, **pipes)
        self.output = None
        if output_fd is None:
            self.output = LineCollector(getattr(self.process, stream), log_path)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def signal(self, signum):
        if self.running():
            self.process.send_signal(signum)

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the exit and returns the exit code (negative: the signal that ended it)."""
        code = self.process.wait(timeout)
        if self.output:
            self.output.join()
        return code

    def close(self):
        if self.running():
            # The whole session: a wrapper may have left the real process as a child.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()
        if self.output:
            self.output.join()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream:
                stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class ChildOwner:
    """Base of the wrappers around one Child (kept as self._child): closing one ends its process,
    and so does leaving a with-block."""

    def close(self):
        self._child.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def resident_kb(pid):
    """The resident memory of a running process, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")
