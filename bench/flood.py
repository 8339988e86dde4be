#!/usr/bin/env python3
"""What a flood from the network costs the program, and whether it still answers afterwards.

Run as root after building (the packages in tools/debian-packages.txt must be installed):

    python3 bench/flood.py [--build-dir build] [--seconds 5] [--after 5]

For each of two floods, junk (500-byte datagrams that match no command) and valid commands
(Right), it starts the program afresh as the end-to-end tests do (Xvfb with a tray host, a PC
and a controller network namespace, a focused X client recording key events), sends datagrams
from the controller namespace as fast as one sender can for --seconds, then at once --after
Left commands, and waits until nothing more happens. It prints side by side:
  - datagrams sent, and how many of them the system dropped for a full receive buffer before
    the program could see them (the PC namespace's UDP RcvbufErrors);
  - log bytes per second over the flood, and in all;
  - resident memory before the flood and after it;
  - CPU time the program used from the start of the flood until it was quiet again;
  - how many of the Left commands sent right after the flood were pressed.
A figure, not a test: nothing here passes or fails.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")  # the harness package

JUNK = bytes(ord("a") + i % 26 for i in range(500))
RIGHT = b"RemoteCommand-SendKey-VK_RIGHT"
LEFT = b"RemoteCommand-SendKey-VK_LEFT"


def run_sender(host, kind, seconds, after):
    """The controller side, run inside its namespace: floods for `seconds`, sends `after` Left
    commands, prints how many flood datagrams it sent."""
    import socket
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = (host, 19617)
    payload = JUNK if kind == "junk" else RIGHT
    sent = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for _ in range(1000):
            sock.sendto(payload, target)
        sent += 1000
    for _ in range(after):
        sock.sendto(LEFT, target)
    print(sent, flush=True)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields (the 12th and 13th after the name).
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def udp_receive_buffer_drops(pair):
    """Datagrams the PC namespace's system dropped for a full receive buffer, so far."""
    snmp = pair.run(pair.pc, ["cat", "/proc/net/snmp"], capture_output=True, text=True,
                    check=True).stdout
    header, values = [line.split()[1:] for line in snmp.splitlines() if line.startswith("Udp:")]
    return int(dict(zip(header, values))["RcvbufErrors"])


def wait_quiet(program, keys, log_path, quiet_seconds=3.0, limit=600):
    """Waits until neither the log nor the key events have grown for `quiet_seconds`."""
    last = None
    since = time.monotonic()
    started = since
    while time.monotonic() - started < limit:
        now = (os.path.getsize(log_path), len(keys.events()))
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet_seconds:
            return
        time.sleep(0.2)


def flood(kind, args):
    from harness.desktop import Desktop
    from harness.processes import resident_kb

    with Desktop(f"bench-flood-{kind}") as desktop:
        program = desktop.start_program_fully()
        keys = desktop.start_key_recorder()
        log_path = os.path.join(desktop.artifacts, "program-1.log")
        pair = desktop.pair
        rss_before = resident_kb(program.pid)
        cpu_before = cpu_seconds(program.pid)
        log_before = os.path.getsize(log_path)
        drops_before = udp_receive_buffer_drops(pair)

        result = pair.run(pair.controller,
                          [sys.executable, os.path.abspath(__file__), "--sender",
                           pair.pc_address, kind, str(args.seconds), str(args.after)],
                          capture_output=True, text=True, check=True)
        sent = int(result.stdout.split()[-1])
        wait_quiet(program, keys, log_path)

        log_bytes = os.path.getsize(log_path) - log_before
        lefts = [e for e in keys.events() if e.kind == "press" and e.keysym == "Left"]
        return {
            "datagrams sent": sent,
            "dropped by the system (buffer full)": udp_receive_buffer_drops(pair) - drops_before,
            "log bytes per second of flood": round(log_bytes / args.seconds),
            "log bytes in all": log_bytes,
            "resident memory before (KiB)": rss_before,
            "resident memory after (KiB)": resident_kb(program.pid),
            "CPU time (s)": f"{cpu_seconds(program.pid) - cpu_before:.2f}",
            f"Left pressed of {args.after} sent after": len(lefts),
            "still running": "yes" if program.running() else "no",
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--seconds", type=float, default=5.0, help="length of each flood")
    parser.add_argument("--after", type=int, default=5,
                        help="Left commands sent right after each flood")
    parser.add_argument("--sender", nargs=4, metavar=("HOST", "KIND", "SECONDS", "AFTER"),
                        help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.sender:
        host, kind, seconds, after = args.sender
        return run_sender(host, kind, float(seconds), int(after))

    os.environ.setdefault("TAMBLEX_BUILD_DIR", os.path.abspath(args.build_dir))
    sys.path.insert(0, TESTS)
    results = {kind: flood(kind, args) for kind in ("junk", "valid")}

    print(f"Flood of {args.seconds:g} s from the controller namespace, then {args.after} Left "
          f"commands")
    print(f"{'measure':<36} {'junk':>12} {'valid':>12}")
    print(f"{'-' * 36} {'-' * 12} {'-' * 12}")
    for measure in results["junk"]:
        print(f"{measure:<36} {results['junk'][measure]:>12} {results['valid'][measure]:>12}")


if __name__ == "__main__":
    sys.exit(main())
