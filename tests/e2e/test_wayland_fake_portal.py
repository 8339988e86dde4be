"""What a RemoteDesktop portal of version 2 adds, and what a desktop can do to a session, with a
stand-in portal (fakeportal.py) whose sessions are mutter's own: the program asks for lasting
consent and reuses it, says a refusal and asks again from the tray's Retry, opens a new session
when the desktop closes one or the portal restarts, and says when there is no portal at all."""

import os
import signal
import sys
import time
import types
import unittest

import dbus

from harness import config
from harness.netns import NamespacePair
from harness.network import send_from_controller
from harness.statusnotifier import DBUSMENU, ITEM, PROPERTIES, StatusNotifierWatcher
from harness.wayland import LEFT, RIGHT, WaylandSession

KEYS_ON = "Keys are on: remote desktop session started"
REFUSED = "Keys are off: not permitted (the request was declined or its dialog closed)"


class FakePortalTest(unittest.TestCase):
    def setUp(self):
        self.pair = NamespacePair().__enter__()
        self.addCleanup(self.pair.close)
        self.session = WaylandSession(self.id().rsplit(".", 1)[-1]).__enter__()
        self.addCleanup(self.session.close)
        self.connection = dbus.bus.BusConnection(self.session.bus_address)
        self.addCleanup(self.connection.close)
        self.portals = 0

    def start_portal(self, mode="remote-desktop"):
        self.portals += 1
        portal = self.session.spawn_helper(
            [sys.executable, "-u", os.path.join(config.HERE, "fakeportal.py"), mode],
            f"fakeportal-{self.portals}.log")
        portal.output.wait_for_line("ready")
        self.control = dbus.Interface(self.connection.get_object(
            "org.freedesktop.portal.Desktop", "/fake"), "invalid.tamblex.FakePortal")
        return portal

    def start_program(self, log_name="program.log"):
        program = self.session.start_program(self.pair, log_name)
        self.addCleanup(program.close)
        program.log.wait_for_line("Service started")
        return program

    def assert_key_arrives(self, command, keysym):
        """A fresh recorder (the newest window has the focus) gets the command's key."""
        recorder = self.session.start_key_recorder()
        self.addCleanup(recorder.close)
        send_from_controller(self.pair, command)
        events = recorder.wait_for_events(2)
        self.assertEqual([(kind, key) for kind, key, _ in events],
                         [("press", keysym), ("release", keysym)])

    @staticmethod
    def count(program, line):
        return program.log.lines().count(line)

    def test_consent_is_asked_once_and_kept_with_the_restore_token(self):
        portal = self.start_portal()
        program = self.start_program()
        program.log.wait_for_line(KEYS_ON)
        started = portal.output.wait_for(
            lambda lines: next((l for l in lines if l.startswith("started")), None), "a start")
        token = started.split("restore_token=")[1]
        self.assertTrue(token)
        self.assertEqual(portal.output.lines()[1:3],
                         ["select persist_mode=2 restore_token=", "dialog"])
        kept = os.path.join(self.session.home, ".local", "share", "Tamblex Slideshow Controller",
                            "remote-desktop-restore-token")
        self.assertEqual(os.stat(kept).st_mode & 0o777, 0o600)
        self.assert_key_arrives("left", LEFT)

        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)
        portal.output.wait_for_line("closed")
        again = self.start_program("program-again.log")
        again.log.wait_for_line(KEYS_ON)
        self.assertIn(f"select persist_mode=2 restore_token={token}", portal.output.lines())
        self.assertIn("restored", portal.output.lines())
        self.assertEqual(portal.output.lines().count("dialog"), 1)
        self.assert_key_arrives("right", RIGHT)

    def test_a_refusal_is_said_and_retry_in_the_tray_asks_again(self):
        watcher = StatusNotifierWatcher(types.SimpleNamespace(address=self.session.bus_address))
        self.addCleanup(watcher.close)
        portal = self.start_portal()
        self.control.SetAnswer("refuse")
        program = self.start_program()
        program.log.wait_for_line(REFUSED)
        send_from_controller(self.pair, "left")
        program.log.wait_for_line("Key dropped: no remote desktop session yet")

        name, path = watcher.wait_new_item()
        item = self.connection.get_object(name, path)
        menu = dbus.Interface(self.connection.get_object(
            name, item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)), DBUSMENU)
        menu.AboutToShow(0)
        _revision, (_root, _properties, children) = menu.GetLayout(0, -1, [])
        entries = {str(child[1].get("label", "")).replace("&", ""): child for child in children}
        retry = entries["Retry"]
        self.assertTrue(retry[1].get("visible", True))
        self.assertIn("not permitted", str(item.Get(ITEM, "ToolTip", dbus_interface=PROPERTIES)))

        self.control.SetAnswer("allow")
        menu.Event(retry[0], "clicked", dbus.String("", variant_level=1), int(time.time()))
        program.log.wait_for_line(KEYS_ON)
        # Written right after the line above; the log may not have read it yet.
        program.log.wait_for_line("1 key presses dropped while keys were off")
        self.assertEqual(portal.output.lines().count("dialog"), 2)
        self.assert_key_arrives("right", RIGHT)

    def test_a_session_the_desktop_closes_is_opened_again_without_losing_its_first_key(self):
        portal = self.start_portal()
        program = self.start_program()
        program.log.wait_for_line(KEYS_ON)
        # Focused before the close: the closed session takes its virtual keyboard along, and the
        # new session's first key makes a new one, which the window takes up only afterwards.
        recorder = self.session.start_key_recorder()
        self.addCleanup(recorder.close)
        self.control.CloseSessions()
        program.log.wait_for_line("Keys are off: the desktop closed the remote desktop session; "
                                  "asking for a new one")
        program.log.wait_for(lambda lines: lines.count(KEYS_ON) == 2, "keys on again")
        self.assertEqual(portal.output.lines().count("dialog"), 1)  # the kept consent
        send_from_controller(self.pair, "left", "right")
        events = recorder.wait_for_events(4)
        self.assertEqual([(kind, key) for kind, key, _ in events],
                         [("press", LEFT), ("release", LEFT), ("press", RIGHT),
                          ("release", RIGHT)])

    def test_a_restarted_portal_gets_a_new_session(self):
        portal = self.start_portal()
        program = self.start_program()
        program.log.wait_for_line(KEYS_ON)
        # The new portal waits for the name and takes it as the old one ends. Were the name ever
        # free, the program's next call would have the bus start Debian's own portal, whose
        # dialog nobody here answers.
        self.start_portal()
        portal.close()
        program.log.wait_for(lambda lines: lines.count(KEYS_ON) == 2, "keys on again")
        self.assertTrue(any(l.startswith("Keys are off: the desktop's portal ")
                            for l in program.log.lines()))
        self.assert_key_arrives("right", RIGHT)

    def test_no_remote_desktop_portal_is_said(self):
        self.start_portal("no-remote-desktop")
        program = self.start_program()
        program.log.wait_for(
            lambda lines: any(l.startswith("Keys are off: no RemoteDesktop portal") for l in lines),
            "the missing portal said")
        send_from_controller(self.pair, "left")
        program.log.wait_for_line("Key dropped: no remote desktop session yet")
        self.assertNotIn(KEYS_ON, program.log.lines())


if __name__ == "__main__":
    unittest.main()
