#!/usr/bin/env python3
"""Lists the processes a test run left running and fails if there is any.

usage: leftover-processes.py MARK

The run exports TAMBLEX_TEST_RUN=MARK before it starts anything, so every process it starts
carries the mark in its environment, daemons that detach from it included. Processes of the
machine and of other runs do not. This census itself and its ancestors (the run's own shell)
carry the mark too and are left out. A process that clears its environment escapes the census.
Leftovers get a few seconds to finish ending (a wineserver lingers briefly after its last client).
"""

import os
import sys
import time

GRACE_SECONDS = 15


def ancestors():
    pids = set()
    pid = os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as stat:
                pid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            break
    return pids


def marked(mark):
    wanted = f"TAMBLEX_TEST_RUN={mark}".encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:  # gone meanwhile, or a zombie
            continue
        found[int(entry)] = command
    return found


def main():
    if len(sys.argv) != 2 or not sys.argv[1]:
        sys.exit(__doc__.split("\n\n")[1])
    mark = sys.argv[1]
    ours = ancestors()
    deadline = time.monotonic() + GRACE_SECONDS
    while True:
        left = {pid: command for pid, command in marked(mark).items() if pid not in ours}
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    for pid, command in sorted(left.items()):
        print(f"left running: {pid} {command}", file=sys.stderr)
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
