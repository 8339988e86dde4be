"""The controller's side of the wire in the tests: tamblex-remote and a datagram capture."""

import os
import subprocess
import sys
from dataclasses import dataclass

from harness import config
from harness.processes import Child, ChildOwner


def escape_payload(payload: bytes) -> str:
    """Writes bytes in the escape syntax of tamblex-remote's raw payloads."""
    out = []
    for byte in payload:
        char = chr(byte)
        if char == "\\":
            out.append("\\\\")
        elif byte == 0:
            out.append("\\0")
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\x{byte:02x}")
    return "".join(out)


def set_pc_address(pair, address):
    """Makes `address` the PC's address, the one its beacons leave from (as a home router's DHCP
    would give it), in place of the pair's own."""
    for argv in (["addr", "add", f"{address}/24", "dev", pair.pc_device],
                 ["route", "replace", "default", "dev", pair.pc_device, "src", address]):
        subprocess.run(["ip", "-n", pair.pc, *argv], check=True)


def send_from_controller(pair, *commands):
    """Sends commands (words such as "left" or raw bytes) to the PC, one datagram each, in order."""
    words = [escape_payload(c) if isinstance(c, bytes) else c for c in commands]
    result = pair.run(pair.controller,
                      [config.REMOTE, "send", "--host", pair.pc_address, "--", *words],
                      capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"tamblex-remote send failed ({result.returncode}): {result.stderr}")


_FLOOD_SENDER = """
import socket, sys
host, count = sys.argv[1], int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
payload = b"RemoteCommand-SendKey-VK_RIGHT"
for _ in range(count):
    s.sendto(payload, (host, %d))
""" % config.COMMAND_PORT


def flood_from_controller(pair, count):
    """Sends `count` Right commands to the PC as fast as one sender can, and waits until it is done."""
    pair.run(pair.controller, [sys.executable, "-c", _FLOOD_SENDER, pair.pc_address, str(count)],
             check=True)


@dataclass
class Datagram:
    arrival_us: int
    source: str
    payload: bytes


class DatagramCapture(ChildOwner):
    """Collects the datagrams that reach `port` inside `namespace` from the moment it is open."""

    def __init__(self, pair, namespace, port, log_path=None):
        script = os.path.join(config.HERE, "udpcapture.py")
        self._child = Child(pair.command(namespace, [sys.executable, "-u", script, port]),
                            log_path=log_path)
        self._child.output.wait_for_line("ready")

    def datagrams(self):
        found = []
        for line in self._child.output.lines()[1:]:
            arrival, source, payload = (line.split(" ") + [""])[:3]
            found.append(Datagram(int(arrival), source, bytes.fromhex(payload)))
        return found

    def wait_for_count(self, count, timeout=30.0):
        self._child.output.wait_for(lambda lines: len(lines) - 1 >= count,
                                    f"{count} datagrams", timeout)
        return self.datagrams()

