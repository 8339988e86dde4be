"""Headless Chromium driven through chromedriver, as a phone's browser would open the page.

Runs inside the controller network namespace (chromedriver listens on that namespace's
loopback) under Debian's python3, which has python3-selenium. Reads one JSON request per line
on stdin and answers each with one JSON line on stdout:

    {"op": "open", "url": U, "width": W, "height": H}  -> {"title": ...}
    {"op": "viewport", "width": W, "height": H}          phone-sized, with touch
    {"op": "click", "id": I}                           -> {"sent_us": ...} just before the click
    {"op": "calibrate"}                                -> {"offset_us": page clock - monotonic, "error_us": ...}
    {"op": "timed_click", "id": I}                     -> {"page_ms": page clock at the click}
    {"op": "clicks", "ids": [I, ...]}                    taps in one go, as fast as the page takes them
    {"op": "swipe", "dx": DX}                            one finger across the middle of the page
    {"op": "touch", "id": I, "hold_ms": T}               a finger on the element, lifted after T ms
    {"op": "enter", "id": I}                             the Enter key on the focused element
    {"op": "fetch", "method": M, "path": P}            -> {"status": S, "body": B}
    {"op": "fetches", "method": M, "path": P, "count": N} -> {"statuses": [...]} all at once
    {"op": "eval", "script": JS}                       -> {"value": ...}
    {"op": "screenshot", "path": P}
    {"op": "quit"}
"""

import json
import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"]


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Page:
    def __init__(self, driver):
        self.driver = driver

    def viewport(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary" if height >= width
                                  else "landscapePrimary", "angle": 0 if height >= width else 90}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 1})
        return {}

    def open(self, url, width=390, height=844):
        """Opens the page and waits until it has paired, or learnt that it cannot."""
        self.viewport(width, height)
        self.driver.get(url)
        deadline = time.monotonic() + 30
        pairing = None
        while time.monotonic() < deadline:
            try:
                pairing, other = self.driver.execute_script(
                    "return [document.documentElement.dataset.pairing || null,"
                    " document.readyState === 'complete' && !document.getElementById('status')];")
            except Exception:  # the page moving to its paired address meanwhile
                pairing, other = None, False
            if pairing or other:  # other: an answer that is not the page, such as a 404
                break
            time.sleep(0.05)
        return {"title": self.driver.title, "pairing": pairing, "url": self.driver.current_url}

    def click(self, id):
        element = self.driver.find_element("id", id)
        sent = time.monotonic_ns() // 1000
        element.click()
        return {"sent_us": sent}

    # The page's clock (performance.timeOrigin + now(), in ms since the epoch) against
    # CLOCK_MONOTONIC here: the sample with the shortest round trip, whose half is the error.
    def calibrate(self, samples=50):
        best = None
        for _ in range(samples):
            before = time.monotonic_ns()
            page = self.driver.execute_script("return performance.timeOrigin + performance.now();")
            after = time.monotonic_ns()
            if best is None or after - before < best[2] - best[0]:
                best = (before, page, after)
        before, page, after = best
        return {"offset_us": page * 1000 - (before + after) / 2000,
                "error_us": (after - before) / 2000}

    def timed_click(self, id):
        """Clicks from inside the page; the page's clock at the click's dispatch."""
        return {"page_ms": self.driver.execute_script("""
            const button = document.getElementById(arguments[0]);
            const at = performance.timeOrigin + performance.now();
            button.click();
            return at;""", id)}

    def clicks(self, ids):
        self.driver.execute_script(
            "for (const id of arguments[0]) document.getElementById(id).click();", ids)
        return {}

    def swipe(self, dx):
        width, height = self.driver.execute_script("return [innerWidth, innerHeight];")
        x, y = width / 2 - dx / 2, height / 2
        for kind, at in (("touchStart", x), ("touchMove", x + dx / 2), ("touchMove", x + dx)):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": [{"x": at, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})
        return {}

    def touch(self, id, hold_ms):
        x, y = self.driver.execute_script("""
            const r = document.getElementById(arguments[0]).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", id)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        # Held by the page's clock, which is what the browser's gestures go by.
        until = self.driver.execute_script("return performance.now() + arguments[0];", hold_ms)
        while self.driver.execute_script("return performance.now();") < until:
            time.sleep(0.05)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})
        return {}

    def enter(self, id):
        self.driver.find_element("id", id).send_keys("\ue007")  # Keys.ENTER
        return {}

    def fetch(self, method, path):
        return self.driver.execute_async_script("""
            const [method, path, done] = arguments;
            fetch(path, {method, cache: "no-store"})
                .then(async r => done({status: r.status, body: await r.text()}))
                .catch(e => done({status: 0, body: String(e)}));""", method, path)

    def fetches(self, method, path, count):
        return {"statuses": self.driver.execute_async_script("""
            const [method, path, count, done] = arguments;
            Promise.all(Array.from({length: count}, () =>
                    fetch(path, {method, cache: "no-store"}).then(r => r.status, () => 0)))
                .then(done);""", method, path, count)}

    def eval(self, script):
        return {"value": self.driver.execute_script(script)}

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # The picture of the page at rest, not of a tap's confirmation fading out.
        self.driver.execute_async_script("""
            const done = arguments[0];
            Promise.all(document.getAnimations().map(a => a.finished)).then(() => done());""")
        self.driver.save_screenshot(path)
        return {}


def main():
    # Answers go to the original stdout; anything else the driver prints goes to stderr.
    answers = os.fdopen(os.dup(1), "w")
    os.dup2(2, 1)
    profile = tempfile.mkdtemp(prefix="tamblex-chromium-")
    driver = start_browser(profile)
    driver.set_script_timeout(60)
    page = Page(driver)
    try:
        print(json.dumps({"ready": True}), file=answers, flush=True)
        for line in sys.stdin:
            request = json.loads(line)
            op = request.pop("op")
            if op == "quit":
                break
            try:
                answer = getattr(page, op)(**request)
            except Exception as error:  # reported to the test, which fails with it
                answer = {"error": f"{type(error).__name__}: {error}"}
            print(json.dumps(answer), file=answers, flush=True)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
