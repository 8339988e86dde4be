#!/usr/bin/env python3
"""The floor of the phone page's tap latency: a bare web server that serves the same page under
the same kind of path, answers every tap at once with nothing behind it, and prints the
CLOCK_MONOTONIC time (microseconds) at which each tap's request had arrived whole.

    bare_page_server.py PORT PAGE_FILE     prints "ready", then one line per tap
"""

import http.server
import sys
import time

PATH = "/" + "0" * 32 + "/"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    page = b""

    def answer(self, status, body=b"", kind="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == PATH:
            self.answer(200, self.page, "text/html; charset=utf-8")
        else:
            self.answer(404, b"Not Found")

    def do_POST(self):
        arrived = time.monotonic_ns() // 1000
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self.path.startswith(PATH + "key/"):
            self.answer(204)
            print(arrived, flush=True)
        elif self.path == PATH + "pair":
            self.answer(204)  # as the program answers a page that is paired already
        else:
            self.answer(404, b"Not Found")

    def log_message(self, *args):
        pass


def main():
    port, page = int(sys.argv[1]), sys.argv[2]
    with open(page, "rb") as file:
        Handler.page = file.read()
    server = http.server.ThreadingHTTPServer(("0.0.0.0", port), Handler)
    server.daemon_threads = True
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
