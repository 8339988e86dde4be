"""Prints every UDP datagram that reaches a port, one flushed line each:
    <CLOCK_MONOTONIC microseconds> <source address> <payload in hex>
after a first line "ready" once the port is bound. Run inside a namespace: udpcapture.py PORT
"""

import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("0.0.0.0", port))
    print("ready", flush=True)
    while True:
        payload, (address, _) = sock.recvfrom(65536)
        arrival = time.monotonic_ns() // 1000
        print(f"{arrival} {address} {payload.hex()}", flush=True)


if __name__ == "__main__":
    main()
