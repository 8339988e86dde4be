#!/usr/bin/env python3
"""What the resident program costs: its resident memory at idle and after a flood of datagrams,
and how long it takes from its start to "Service started" and to its window being mapped.

Run as root after building (the packages in tools/debian-packages.txt must be installed):

    python3 bench/startup_memory.py [--build-dir build] [--runs 3] [--flood 200000]

It sets up what the end-to-end tests use (Xvfb with a tray host, a PC and a controller network
namespace) and starts the program there --runs times in each of two set-ups: as it starts for a
user, and, as the baseline, with Qt's GLX integration forced on by the user's own
QT_XCB_GL_INTEGRATION=xcb_glx, which the program leaves alone. For each it prints the median of:
  - start -> "Service started": from spawning the process to that line on its stderr;
  - start -> window mapped: to the main window being viewable (found by polling the X server,
    so a few milliseconds late);
  - idle RSS: VmRSS once the window is up, the icon is in the tray and three beacons have gone
    out;
  - RSS after flood: VmRSS once --flood datagrams sent back to back have been handled and a
    marker datagram afterwards has been logged.
A figure, not a test: nothing here passes or fails (the target for idle RSS is printed beside).
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")  # the harness package

SETUPS = [
    ("as started by a user", {}),
    ("baseline: QT_XCB_GL_INTEGRATION=xcb_glx", {"QT_XCB_GL_INTEGRATION": "xcb_glx"}),
]
IDLE_TARGET_MB = 35


def measure_once(desktop, env, flood):
    from harness import config
    from harness.polling import wait_until
    from harness.processes import resident_kb
    from harness.network import flood_from_controller

    beacons = desktop.capture(config.BEACON_PORT)
    start = time.monotonic()
    program = desktop.start_program(environment=env)
    program.log.wait_for_line("Service started")
    service_started = time.monotonic() - start
    wait_until(lambda: program.main_window() and program.main_window().viewable,
               "the main window to be mapped", interval=0)
    window_mapped = time.monotonic() - start
    program.wait_tray_icon(desktop.tray)
    beacons.wait_for_count(3)
    idle_kb = resident_kb(program.pid)

    flood_from_controller(desktop.pair, flood)

    def marker_logged():
        desktop.send(b"after the flood")
        return "after the flood" in program.log.lines()
    wait_until(marker_logged, "the program to handle datagrams again", timeout=300, interval=0.5)
    flood_kb = resident_kb(program.pid)

    program.signal(15)
    program.wait_exit()
    program.close()
    beacons.close()
    return service_started, window_mapped, idle_kb / 1024, flood_kb / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--flood", type=int, default=200_000, help="datagrams in the flood")
    args = parser.parse_args()

    os.environ.setdefault("TAMBLEX_BUILD_DIR", os.path.abspath(args.build_dir))
    sys.path.insert(0, TESTS)
    from harness.desktop import Desktop

    print(f"{'set-up':42} {'-> Service started':>18} {'-> window mapped':>16} "
          f"{'idle RSS':>10} {'after flood':>11}")
    with Desktop("bench-startup-memory") as desktop:
        for name, env in SETUPS:
            runs = [measure_once(desktop, env, args.flood) for _ in range(args.runs)]
            service, mapped, idle, flood = (statistics.median(r[i] for r in runs)
                                            for i in range(4))
            print(f"{name:42} {service * 1000:15.0f} ms {mapped * 1000:13.0f} ms "
                  f"{idle:7.1f} MB {flood:8.1f} MB", flush=True)
    print(f"(medians of {args.runs} starts each; a flood of {args.flood} datagrams; "
          f"target for idle RSS: at most {IDLE_TARGET_MB} MB)")


if __name__ == "__main__":
    main()
