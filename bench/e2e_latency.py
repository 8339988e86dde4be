#!/usr/bin/env python3
"""End-to-end speed of the program: from a command datagram leaving the controller to the key
press reaching the focused X window.

Run as root after building (the packages in tools/debian-packages.txt must be installed):

    python3 bench/e2e_latency.py [--build-dir build] [--singles 500] [--burst 10000]

It sets up what the end-to-end tests use (Xvfb with a tray host, a PC and a controller network
namespace, the program in the PC one, a focused X client recording key events) and prints:
  - latency of single commands, each sent after the previous key press has arrived:
    p50, p99 and max, from the sendto in the controller namespace to the KeyPress event's
    arrival at the X client (both on CLOCK_MONOTONIC);
  - throughput of a back-to-back burst: key presses per second from the first send to the
    last press, and how many of the burst's commands came through (UDP: what overflows the
    receive socket's buffer is dropped by the system before the program sees it);
  - throughput of the same number of commands sent with at most --window (100) unanswered;
  - then, in a headless GNOME Wayland session (mutter, xdg-desktop-portal with its GNOME
    backend, the consent dialog answered over AT-SPI), the latency of --wayland-singles (300)
    single commands to a native Wayland window through the RemoteDesktop portal, printed next
    to XTest's from the same run (0 leaves it out).
A figure, not a test: nothing here passes or fails.
"""

import argparse
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")  # the harness package

COMMANDS = {"left": b"RemoteCommand-SendKey-VK_LEFT", "right": b"RemoteCommand-SendKey-VK_RIGHT"}


def run_sender(host):
    """The controller side, run inside its namespace. Reads requests from stdin:
    "one NAME" sends one command and prints its send time; "burst N NAME" sends N back to back
    and prints the first and the last send time (microseconds, CLOCK_MONOTONIC)."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = (host, 19617)
    for line in sys.stdin:
        words = line.split()
        if words[0] == "one":
            payload = COMMANDS[words[1]]
            sent = time.monotonic_ns()
            sock.sendto(payload, target)
            print(sent // 1000, flush=True)
        elif words[0] == "burst":
            count, payload = int(words[1]), COMMANDS[words[2]]
            first = time.monotonic_ns()
            for _ in range(count):
                sock.sendto(payload, target)
            last = time.monotonic_ns()
            print(first // 1000, last // 1000, flush=True)


def percentile(sorted_values, fraction):
    index = min(len(sorted_values) - 1, max(0, round(fraction * (len(sorted_values) - 1))))
    return sorted_values[index]


def measure_singles(sender, keys, count):
    latencies = []
    for i in range(count + 20):
        name = "left" if i % 2 == 0 else "right"
        sender.stdin.write(f"one {name}\n")
        sender.stdin.flush()
        sent = int(sender.stdout.readline())
        press, _release = keys.take(2, timeout=30)
        if i >= 20:  # the first few warm up caches and the X client
            latencies.append((press.arrival_us - sent) / 1000.0)
    return sorted(latencies)


def measure_wayland_singles(build_dir, count):
    """Single commands to a native Wayland window through the real portal, as measure_singles."""
    from harness.netns import NamespacePair
    from harness.wayland import WaylandSession

    with NamespacePair() as pair, WaylandSession("bench-latency") as session:
        program = session.start_program(pair)
        try:
            program.log.wait_for_line("Service started")
            session.answer_consent(allow=True)
            program.log.wait_for_line("Keys are on: remote desktop session started")
            with session.start_key_recorder() as keys:
                sender = subprocess.Popen(
                    pair.command(pair.controller, [sys.executable, "-u", os.path.abspath(__file__),
                                                   "--sender", pair.pc_address]),
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                try:
                    latencies = []
                    for i in range(count + 20):
                        seen = len(keys.events())
                        sender.stdin.write(f"one {'left' if i % 2 == 0 else 'right'}\n")
                        sender.stdin.flush()
                        sent = int(sender.stdout.readline())
                        _kind, _keysym, arrival = keys.wait_for_events(seen + 2)[seen]
                        if i >= 20:
                            latencies.append((arrival - sent) / 1000.0)
                finally:
                    sender.kill()
                    sender.wait()
        finally:
            program.close()
    return sorted(latencies)


def measure_burst(sender, keys, count):
    from harness.polling import wait_until
    before = len(keys.events())
    sender.stdin.write(f"burst {count} right\n")
    sender.stdin.flush()
    first_sent, last_sent = map(int, sender.stdout.readline().split())

    # Until all have come or nothing more comes for five seconds (lost datagrams never do).
    progress = {"seen": -1, "since": time.monotonic()}

    def settled():
        seen = len(keys.events())
        if seen != progress["seen"]:
            progress["seen"], progress["since"] = seen, time.monotonic()
        return seen >= before + 2 * count or time.monotonic() - progress["since"] > 5
    wait_until(settled, "the burst's key presses", timeout=600, interval=0.2)
    presses = [e for e in keys.events()[before:] if e.kind == "press"]
    keys.take(0)  # what follows counts from here
    elapsed = (presses[-1].arrival_us - first_sent) / 1e6 if presses else float("nan")
    return len(presses), elapsed, (last_sent - first_sent) / 1e6


def measure_windowed(sender, keys, count, window):
    """The same number of commands, but never more than `window` unanswered: the rate the whole
    path sustains without the receive socket's buffer overflowing."""
    first_sent = None
    remaining = count
    while remaining:
        chunk = min(window, remaining)
        sender.stdin.write(f"burst {chunk} right\n")
        sender.stdin.flush()
        sent = int(sender.stdout.readline().split()[0])
        first_sent = first_sent if first_sent is not None else sent
        events = keys.take(2 * chunk, timeout=120)
        remaining -= chunk
    last_press = [e for e in events if e.kind == "press"][-1]
    return (last_press.arrival_us - first_sent) / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--singles", type=int, default=500)
    parser.add_argument("--burst", type=int, default=10000)
    parser.add_argument("--window", type=int, default=100,
                        help="most commands in flight in the windowed burst")
    parser.add_argument("--wayland-singles", type=int, default=300,
                        help="single commands through the Wayland portal (0: none)")
    parser.add_argument("--sender", metavar="HOST", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.sender:
        return run_sender(args.sender)

    os.environ.setdefault("TAMBLEX_BUILD_DIR", os.path.abspath(args.build_dir))
    sys.path.insert(0, TESTS)
    from harness.desktop import Desktop

    with Desktop("bench-latency") as desktop:
        program = desktop.start_program()
        program.log.wait_for_line("Service started")
        program.wait_main_window()
        keys = desktop.start_key_recorder()
        pair = desktop.pair
        sender = subprocess.Popen(
            pair.command(pair.controller, [sys.executable, "-u", os.path.abspath(__file__),
                                           "--sender", pair.pc_address]),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            singles = measure_singles(sender, keys, args.singles)
            received, elapsed, send_time = measure_burst(sender, keys, args.burst)
            windowed = measure_windowed(sender, keys, args.burst, args.window)
        finally:
            sender.kill()
            sender.wait()
        focus_lost = keys.lost_focus()
    wayland = measure_wayland_singles(args.build_dir, args.wayland_singles) \
        if args.wayland_singles else []

    print("End-to-end: datagram sent (controller namespace) -> KeyPress at the focused X client")
    print(f"{'measure':<34} {'value':>12}")
    print(f"{'-' * 34} {'-' * 12}")
    print(f"{f'single commands measured':<34} {len(singles):>12}")
    print(f"{'latency p50 (ms)':<34} {percentile(singles, 0.50):>12.3f}")
    print(f"{'latency p99 (ms)':<34} {percentile(singles, 0.99):>12.3f}")
    print(f"{'latency max (ms)':<34} {singles[-1]:>12.3f}")
    print(f"{'burst commands sent':<34} {args.burst:>12}")
    print(f"{'burst sending time (s)':<34} {send_time:>12.3f}")
    print(f"{'burst key presses received':<34} {received:>12}")
    print(f"{'burst first send to last press (s)':<34} {elapsed:>12.3f}")
    print(f"{'burst throughput (commands/s)':<34} {received / elapsed:>12.0f}")
    print(f"{f'windowed burst, {args.window} in flight (s)':<34} {windowed:>12.3f}")
    print(f"{'windowed throughput (commands/s)':<34} {args.burst / windowed:>12.0f}")
    if wayland:
        print()
        print("Single commands: datagram sent -> key press at the client, by the way keys go (ms)")
        print(f"{'path':<44} {'count':>6} {'p50':>8} {'p99':>8} {'max':>8}")
        print(f"{'-' * 44} {'-' * 6} {'-' * 8} {'-' * 8} {'-' * 8}")
        for name, values in (("XTest, X client on Xvfb", singles),
                             ("RemoteDesktop portal, Wayland client (GTK)", wayland)):
            print(f"{name:<44} {len(values):>6} {percentile(values, 0.5):>8.3f} "
                  f"{percentile(values, 0.99):>8.3f} {values[-1]:>8.3f}")
    if focus_lost:
        print("warning: the recording window lost the keyboard focus during the run")


if __name__ == "__main__":
    sys.exit(main())
