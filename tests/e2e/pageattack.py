"""Clients that mean harm to the phone page, run in the controller namespace: each attack is
bounded in bytes and in time, and prints what it saw as one JSON object on stdout.

    pageattack.py headers HOST PORT PATH MAX_BYTES SECONDS   # endless short header lines
    pageattack.py line HOST PORT MAX_BYTES SECONDS           # an endless request line
    pageattack.py chunked HOST PORT PATH MAX_BYTES SECONDS   # an endless chunked body on a tap
    pageattack.py ranges HOST PORT PATH COUNT                # one request for COUNT ranges
    pageattack.py unread HOST PORT PATH COUNT CONNECTIONS SECONDS  # ... on connections that
                                                             # never read the answer
    pageattack.py pipelined HOST PORT PATH WORD...           # taps in one write
    pageattack.py slow HOST PORT PER_SOURCE SECONDS SOURCE...# connections sending a byte a second
    pageattack.py taps HOST PORT PATH WORD COUNT SOURCE...   # taps from many addresses at once
    pageattack.py tap HOST PORT PATH WORD TIMEOUT            # one tap, as the page sends it
"""

import json
import socket
import sys
import threading
import time

# Each header line is short: no limit on line length stops this, only one on the whole.
HEADER_LINES = b"a:b\r\n" * 8192


def connect(host, port, source=None, timeout=5.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    if source:
        s.bind((source, 0))
    s.connect((host, port))
    return s


def status_of(answer):
    parts = answer.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[0].startswith(b"HTTP/") and \
        parts[1].isdigit() else 0


def read_all(s, timeout):
    """What comes until the server closes the connection, or `timeout` passes."""
    data = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            s.settimeout(max(0.05, deadline - time.monotonic()))
            part = s.recv(65536)
        except (socket.timeout, OSError):
            break
        if not part:
            break
        data += part
    return data


def stream(host, port, head, filler, max_bytes, seconds):
    """Sends `head` and then `filler` again and again until the server stops taking it, or
    `max_bytes` or `seconds` are spent."""
    s = connect(host, port)
    sent = 0
    deadline = time.monotonic() + seconds
    try:
        s.sendall(head)
        while sent < max_bytes and time.monotonic() < deadline:
            s.sendall(filler)
            sent += len(filler)
    except OSError:
        pass
    answer = read_all(s, 5.0)
    s.close()
    return {"sent": sent, "status": status_of(answer), "answer_bytes": len(answer)}


def slow(host, port, per_source, seconds, sources):
    """Keeps `per_source` connections from each source sending a request a byte a second,
    opening a new one whenever the server closes one."""
    deadline = time.monotonic() + seconds
    opened = [0]
    lock = threading.Lock()

    def hold(source):
        while time.monotonic() < deadline:
            try:
                s = connect(host, port, source)
                with lock:
                    opened[0] += 1
                s.sendall(b"POST /")
                while time.monotonic() < deadline:
                    time.sleep(1)
                    s.sendall(b"a")
            except OSError:
                time.sleep(0.2)

    threads = [threading.Thread(target=hold, args=(source,), daemon=True)
               for source in sources for _ in range(per_source)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return {"connections": opened[0]}


def tap(host, port, path, word, timeout, source=None):
    """One tap as the page sends it; the status, or 0 when no answer came within `timeout`
    (the page then shows that the PC cannot be reached)."""
    try:
        s = connect(host, port, source, timeout)
        s.sendall(f"POST {path}key/{word} HTTP/1.1\r\nHost: {host}\r\n"
                  "Content-Length: 0\r\n\r\n".encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            part = s.recv(4096)
            if not part:
                break
            answer += part
        s.close()
        return status_of(answer)
    except OSError:
        return 0


def taps(host, port, path, word, count, sources):
    statuses = []
    lock = threading.Lock()

    def run(source):
        for _ in range(count):
            status = tap(host, port, path, word, 10.0, source)
            with lock:
                statuses.append(status)

    threads = [threading.Thread(target=run, args=(source,)) for source in sources]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return {"statuses": statuses}


def main(argv):
    attack, host, port = argv[0], argv[1], int(argv[2])
    rest = argv[3:]
    if attack == "headers":
        path, max_bytes, seconds = rest[0], int(rest[1]), float(rest[2])
        result = stream(host, port, f"GET {path} HTTP/1.1\r\n".encode(), HEADER_LINES,
                        max_bytes, seconds)
    elif attack == "line":
        max_bytes, seconds = int(rest[0]), float(rest[1])
        result = stream(host, port, b"GET /", b"a" * 65536, max_bytes, seconds)
    elif attack == "chunked":
        path, max_bytes, seconds = rest[0], int(rest[1]), float(rest[2])
        chunk = b"10000\r\n" + b"x" * 0x10000 + b"\r\n"
        result = stream(host, port, f"POST {path}key/right HTTP/1.1\r\nHost: {host}\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n".encode(), chunk, max_bytes, seconds)
    elif attack == "ranges":
        path, count = rest[0], int(rest[1])
        s = connect(host, port)
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n"
                  f"Range: bytes=0-{',0-' * (count - 1)}\r\n\r\n".encode())
        answer = read_all(s, 10.0)
        result = {"status": status_of(answer), "answer_bytes": len(answer)}
    elif attack == "unread":
        path, count, connections, seconds = rest[0], int(rest[1]), int(rest[2]), float(rest[3])
        request = (f"GET {path} HTTP/1.1\r\nHost: {host}\r\n"
                   f"Range: bytes=0-{',0-' * (count - 1)}\r\n\r\n").encode()
        held = []
        for _ in range(connections):
            s = connect(host, port)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(request)
            held.append(s)
        time.sleep(seconds)
        result = {"connections": len(held)}
    elif attack == "pipelined":
        path, words = rest[0], rest[1:]
        s = connect(host, port)
        s.sendall(b"".join(f"POST {path}key/{w} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
                           for w in words))
        answers = b""
        deadline = time.monotonic() + 10
        while answers.count(b"HTTP/1.1 ") < len(words) and time.monotonic() < deadline:
            try:
                part = s.recv(65536)
            except OSError:
                break
            if not part:
                break
            answers += part
        result = {"statuses": [status_of(b"HTTP/1.1 " + a) for a in answers.split(b"HTTP/1.1 ")[1:]]}
    elif attack == "slow":
        result = slow(host, port, int(rest[0]), float(rest[1]), rest[2:])
    elif attack == "taps":
        result = taps(host, port, rest[0], rest[1], int(rest[2]), rest[3:])
    elif attack == "pair":
        # As the page does when it first opens: the answer is the paired page's key.
        s = connect(host, port)
        s.sendall(f"POST {rest[0]}pair HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n"
                  "Content-Length: 0\r\n\r\n".encode())
        answer = read_all(s, 10.0)
        result = {"status": status_of(answer), "key": answer.split(b"\r\n\r\n", 1)[-1].decode()}
    elif attack == "tap":
        start = time.monotonic()
        status = tap(host, port, rest[0], rest[1], float(rest[2]))
        result = {"status": status, "seconds": time.monotonic() - start}
    else:
        raise SystemExit(f"unknown attack {attack}")
    print(json.dumps(result), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
