#!/usr/bin/env python3
"""Runs tamblex-screen-preview-bench on a virtual X screen of its own (the tests' 1024x768, its
background a fine pattern) and prints its figures: the cost of one refresh of the phone page's
picture of the screen against the bare grab."""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the harness package

from harness.xdisplay import VirtualDisplay  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    bench = os.path.join(os.path.abspath(args.build_dir), "bin", "tamblex-screen-preview-bench")
    with tempfile.TemporaryDirectory() as logs, VirtualDisplay(logs) as display:
        # Something to compress: a plaid over the whole screen.
        display.tool(["xsetroot", "-mod", "7", "7", "-fg", "#3060c0", "-bg", "#f0e0a0"])
        done = subprocess.run([bench], env=dict(os.environ, **display.env),
                              capture_output=True, text=True)
        sys.stdout.write(done.stdout)
        sys.stderr.write(done.stderr)
        return done.returncode


if __name__ == "__main__":
    sys.exit(main())
