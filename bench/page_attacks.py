#!/usr/bin/env python3
"""What the phone page's attackers cost the program: memory, a tap's wait and a quit's.

Run as root after building (the packages in tools/debian-packages.txt must be installed):

    python3 bench/page_attacks.py [--build-dir build] [--program PATH] [--seconds 6]

For each attack it starts the program with --phone-page afresh, as the end-to-end tests do (a
PC and a controller network namespace, Xvfb with a tray host), and runs the attack from the
controller namespace (tests/e2e/pageattack.py, bounded in bytes and in --seconds):
  - headers:  endless short header lines on one connection (up to 64 MiB), no token;
  - line:     an endless request line (up to 64 MiB), no token;
  - chunked:  an endless chunked body on a tap (up to 64 MiB), with the token;
  - ranges:   eight connections asking for 2,700 ranges of the page each and reading nothing;
  - slow:     16 connections from each of 5 addresses, sending a byte a second;
  - taps:     taps from 32 addresses at once, 20 each.
It prints, per attack, the program's resident memory (VmRSS) before, at the peak and a second
after the attack; how long a tap from the controller's address (one of the slow attack's too)
waited for its answer while the attack ran (or "none" when none came within 20 s); and how long the program took to exit on SIGTERM
with the attack started again. "idle" is the baseline measured the same way with no attack.
--program runs another build of the program (an older one, to compare; one from before the page
paired is attacked through the token's path).
A figure, not a test: nothing here passes or fails.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")  # the harness package
E2E = os.path.join(TESTS, "e2e")  # the phone page's attacks, which this measures
MIB = 1024 * 1024


def attacks(page, seconds):
    path = page.path
    crowd = page.source_addresses(32)
    slow_sources = [page.pair.controller_address, *page.source_addresses(4)]
    return {
        "idle": None,
        "headers": ("headers", "/", 64 * MIB, seconds),
        "line": ("line", 64 * MIB, seconds),
        "chunked": ("chunked", path, 64 * MIB, seconds),
        "ranges": ("unread", path, 2700, 8, seconds),
        "slow": ("slow", 16, seconds, *slow_sources),
        "taps": ("taps", path, "left", 20, *crowd),
    }


def measure(name, args):
    from harness.processes import resident_kb
    from test_phone_page_attacks import MemoryPeak, PageUnderAttack

    page = PageUnderAttack(f"bench-page-{name}", builds_before_pairing=bool(args.program))
    try:
        attack = attacks(page, args.seconds)[name]
        pid = page.program.pid
        before = resident_kb(pid)
        with MemoryPeak(pid) as memory:
            running = page.start_attack(*attack) if attack else None
            time.sleep(1.0)  # let the attack take hold
            tap = page.attack("tap", page.path, "next", 20)
            if running:
                try:
                    running.wait(args.seconds + 30)
                except subprocess.TimeoutExpired:
                    page.stop_attack(running)
        time.sleep(1.0)
        after = resident_kb(pid)

        running = page.start_attack(*attack) if attack else None
        time.sleep(1.0)
        start = time.monotonic()
        page.program.signal(signal.SIGTERM)
        try:
            page.program.wait_exit(timeout=60)
            quit_time = f"{time.monotonic() - start:.2f}"
        except subprocess.TimeoutExpired:
            quit_time = "> 60"
        if running:
            page.stop_attack(running)
        return {
            "memory before (MiB)": f"{before / 1024:.0f}",
            "memory at the peak (MiB)": f"{memory.peak / 1024:.0f}",
            "memory a second after (MiB)": f"{after / 1024:.0f}",
            "a tap's wait (ms)": f"{tap['seconds'] * 1000:.1f}" if tap["status"] == 204
            else f"none ({tap['status']})",
            "SIGTERM to exit (s)": quit_time,
        }
    finally:
        page.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--program", help="the program to run instead of the build's")
    parser.add_argument("--seconds", type=float, default=6.0, help="length of each attack")
    args = parser.parse_args()

    os.environ.setdefault("TAMBLEX_BUILD_DIR", os.path.abspath(args.build_dir))
    if args.program:
        os.environ["TAMBLEX_PROGRAM"] = os.path.abspath(args.program)
    sys.path[:0] = [TESTS, E2E]
    names = ["idle", "headers", "line", "chunked", "ranges", "slow", "taps"]
    results = {name: measure(name, args) for name in names}

    print(f"Attacks on the phone page, each up to {args.seconds:g} s, from the controller "
          f"namespace")
    measures = list(results["idle"])
    width = max(len(m) for m in measures)
    print(f"{'attack':<9} " + " ".join(f"{m:>{width}}" for m in measures))
    print(f"{'-' * 9} " + " ".join("-" * width for _ in measures))
    for name in names:
        print(f"{name:<9} " + " ".join(f"{results[name][m]:>{width}}" for m in measures))


if __name__ == "__main__":
    sys.exit(main())
