#!/usr/bin/env python3
"""Tap-to-key latency of the phone page: from a click in headless Chromium (controller namespace)
to the KeyPress event at the focused X client, through the page's fetch, the web server, the
receiving side's queue and the key press.

Run as root after building (the packages in tools/debian-packages.txt must be installed):

    python3 bench/phone_latency.py [--build-dir build] [--taps 300]

The click is dispatched by a script inside the page, which notes the page's clock just before
it; the page's clock is set against CLOCK_MONOTONIC (the key recorder's) by the quickest of
many round trips, whose half is printed as the error. Prints percentiles of the tap latency next
to a baseline measured in the same run, interleaved with it: a command datagram sent from the
controller namespace to the KeyPress, the same path without the browser and the web server.
A third row is the floor: the same browser's click, on the same page, to the moment a bare web
server (bench/bare_page_server.py, on the same kind of path, answering every tap at once with
nothing behind it) has the tap's request whole.
A figure, not a test: nothing here passes or fails.
"""

import argparse
import os
import queue
import subprocess
import sys
import threading
import time

from e2e_latency import measure_singles, percentile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")  # the harness package
PORT = 19619
BARE_PORT = 19620
PAGE = os.path.join(HERE, "..", "phonepage", "web", "index.html")
WARM_UP = 20
# Taps a second: a quick thumb, and below the page's limit for one client (20 requests a second).
TAP_RATE = 10


def measure_taps(browser, keys, count):
    clock = browser.request("calibrate")
    latencies = []
    for i in range(count + WARM_UP):
        time.sleep(1 / TAP_RATE)  # pacing, not waiting for anything
        page_ms = browser.request("timed_click", id="next" if i % 2 == 0 else "prev")["page_ms"]
        press, _release = keys.take(2, timeout=30)
        if i >= WARM_UP:
            clicked_us = page_ms * 1000 - clock["offset_us"]
            latencies.append((press.arrival_us - clicked_us) / 1000.0)
    return latencies, clock["error_us"] / 1000.0


class BareServer:
    """bench/bare_page_server.py in the PC's namespace; the arrival times of the taps."""

    def __init__(self, pair):
        self.process = subprocess.Popen(
            pair.command(pair.pc, [sys.executable, "-u", os.path.join(HERE, "bare_page_server.py"),
                                   str(BARE_PORT), PAGE]),
            stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the bare server did not start")
        self.url = f"http://{pair.pc_address}:{BARE_PORT}/{'0' * 32}/"
        self.arrivals = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.arrivals.put(int(line))

    def close(self):
        self.process.kill()
        self.process.wait()


def measure_floor(browser, server, count):
    """The same clicks as measure_taps, to the bare server's arrival of each tap."""
    browser.open(server.url)
    clock = browser.request("calibrate")
    latencies = []
    for i in range(count + WARM_UP):
        time.sleep(1 / TAP_RATE)  # pacing, not waiting for anything
        page_ms = browser.request("timed_click", id="next" if i % 2 == 0 else "prev")["page_ms"]
        arrived_us = server.arrivals.get(timeout=30)
        if i >= WARM_UP:
            latencies.append((arrived_us - (page_ms * 1000 - clock["offset_us"])) / 1000.0)
    return latencies


def measure_datagrams(pair, keys, count):
    """The baseline: single datagrams, measured as bench/e2e_latency.py measures them."""
    sender = subprocess.Popen(
        pair.command(pair.controller, [sys.executable, "-u", os.path.join(HERE, "e2e_latency.py"),
                                       "--sender", pair.pc_address]),
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        return measure_singles(sender, keys, count)
    finally:
        sender.kill()
        sender.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--taps", type=int, default=300)
    args = parser.parse_args()

    os.environ.setdefault("TAMBLEX_BUILD_DIR", os.path.abspath(args.build_dir))
    sys.path.insert(0, TESTS)
    from harness.desktop import Desktop
    from harness.qrcodes import decode_qr_codes
    from harness.polling import wait_until
    from harness.program import window_screenshot

    with Desktop("bench-phone-latency") as desktop:
        program = desktop.start_program_fully(args=[f"--phone-page={PORT}"])
        shot = os.path.join(desktop.artifacts, "window.png")
        url = wait_until(lambda: decode_qr_codes(
            window_screenshot(desktop.display, program.main_window(), shot)), "the QR code")[0]
        browser = desktop.start_browser()
        browser.open(url)
        paired_url = browser.eval("return location.href")
        keys = desktop.start_key_recorder()
        bare = BareServer(desktop.pair)
        # Interleaved in rounds, so a change in the machine's load touches all three alike.
        taps, floor, datagrams, errors = [], [], [], []
        rounds = 3
        try:
            for _ in range(rounds):
                browser.open(paired_url)
                round_taps, error = measure_taps(browser, keys, args.taps // rounds)
                taps += round_taps
                errors.append(error)
                floor += measure_floor(browser, bare, args.taps // rounds)
                datagrams += measure_datagrams(desktop.pair, keys, args.taps // rounds)
        finally:
            bare.close()
        focus_lost = keys.lost_focus()

    rows = [("tap: Chromium click -> KeyPress", sorted(taps)),
            ("floor: click -> bare server has it", sorted(floor)),
            ("baseline: datagram -> KeyPress", sorted(datagrams))]
    print("Phone page latency (ms), percentiles over each row's samples")
    print(f"{'path':<34} {'n':>5} {'p50':>8} {'p90':>8} {'p99':>8} {'max':>8}")
    print(f"{'-' * 34} {'-' * 5} {'-' * 8} {'-' * 8} {'-' * 8} {'-' * 8}")
    for name, values in rows:
        print(f"{name:<34} {len(values):>5} {percentile(values, 0.5):>8.2f} "
              f"{percentile(values, 0.9):>8.2f} {percentile(values, 0.99):>8.2f} "
              f"{values[-1]:>8.2f}")
    print(f"clock error of the tap rows: at most {max(errors):.2f} ms either way")
    for q in (0.5, 0.99):
        print(f"tap / floor at p{round(q * 100)}: "
              f"{percentile(sorted(taps), q) / percentile(sorted(floor), q):.2f}")
    if focus_lost:
        print("warning: the recording window lost the keyboard focus during the run")


if __name__ == "__main__":
    sys.exit(main())
