"""Waiting for something to happen, with a generous deadline instead of a fixed sleep."""

import time

# Shared machines can be slow; a deadline only bounds how long a failing test hangs.
DEFAULT_TIMEOUT = 30.0


def wait_until(predicate, what, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Returns the first truthy value of predicate(), or raises TimeoutError naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"gave up after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)
