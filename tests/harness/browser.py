"""The phone's side in the tests: a browser in the controller namespace (see phonebrowser.py)."""

import json
import os
import subprocess

from harness import config
from harness.processes import Child, ChildOwner

# Debian's python3, where python3-selenium lives, whatever python runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"


class BrowserError(RuntimeError):
    pass


class Browser(ChildOwner):
    def __init__(self, pair, log_path=None):
        script = os.path.join(config.HERE, "phonebrowser.py")
        # stdout carries the answers; chromedriver's chatter goes to the log.
        self._child = Child(pair.command(pair.controller, [SYSTEM_PYTHON, "-u", script]),
                            stdin=True, log_path=log_path)
        self._answered = 0
        self._next()

    def _next(self, timeout=120.0):
        lines = self._child.output.wait_for(
            lambda lines: len(lines) > self._answered and lines, "the browser's answer", timeout)
        answer = json.loads(lines[self._answered])
        self._answered += 1
        if "error" in answer:
            raise BrowserError(answer["error"])
        return answer

    def request(self, op, **arguments):
        self._child.process.stdin.write((json.dumps(dict(arguments, op=op)) + "\n").encode())
        self._child.process.stdin.flush()
        return self._next()

    def open(self, url, width=390, height=844):
        return self.request("open", url=url, width=width, height=height)["title"]

    def open_for_pairing(self, url, width=390, height=844):
        """Opens the page; how its pairing went ("paired", "refused" or None) and where it is."""
        answer = self.request("open", url=url, width=width, height=height)
        return answer["pairing"], answer["url"]

    def click(self, id):
        return self.request("click", id=id)["sent_us"]

    def clicks(self, ids):
        self.request("clicks", ids=ids)

    def swipe(self, dx):
        self.request("swipe", dx=dx)

    def touch(self, id, hold_ms=0):
        """A finger on the element's middle, lifted once the page's clock has moved on by
        `hold_ms`."""
        self.request("touch", id=id, hold_ms=hold_ms)

    def enter(self, id):
        self.request("enter", id=id)

    def fetch(self, method, path):
        answer = self.request("fetch", method=method, path=path)
        return answer["status"], answer["body"]

    def fetches(self, method, path, count):
        return self.request("fetches", method=method, path=path, count=count)["statuses"]

    def eval(self, script):
        return self.request("eval", script=script)["value"]

    def viewport(self, width, height):
        self.request("viewport", width=width, height=height)

    def screenshot(self, path):
        self.request("screenshot", path=path)
        return path

    def close(self):
        if self._child.running():
            try:
                self._child.process.stdin.write(b'{"op": "quit"}\n')
                self._child.process.stdin.flush()
                self._child.wait(30)
            except (OSError, subprocess.TimeoutExpired):
                pass
        super().close()
