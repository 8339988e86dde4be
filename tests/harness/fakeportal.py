"""A stand-in for org.freedesktop.portal.RemoteDesktop of version 2, for what Debian 12's portal
(version 1) cannot show: consent kept with a restore token, a refusal on demand, a session the
desktop closes. Its sessions are mutter's own org.gnome.Mutter.RemoteDesktop sessions, so the
keys reach the compositor's focused window as the real portal's do.

Run as a script on the session bus: `fakeportal.py [remote-desktop|no-remote-desktop]`. It prints
"ready" once it holds the portal's name or waits in line for it, then one line per event: "select persist_mode=N restore_token=T", "dialog", "restored",
"started restore_token=T", "closed". The test drives it through invalid.tamblex.FakePortal at /fake:
SetAnswer("allow"|"refuse"), CloseSessions()."""

import sys
import uuid

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
CONTROL = "invalid.tamblex.FakePortal"
MUTTER = "org.gnome.Mutter.RemoteDesktop"
MUTTER_SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"


def report(text):
    print(text, flush=True)


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.path = path
        self.portal = portal
        self.options = {}
        self.mutter = None

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        self.portal.end(self, emit=False)

    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, remote_desktop):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.remote_desktop = remote_desktop
        self.sessions = {}
        self.tokens = set()
        self.answer = "allow"

    def respond(self, sender, options, response, results):
        path = f"{PORTAL_PATH}/request/{sender_part(sender)}/{options['handle_token']}"
        request = Request(self.bus, path)

        def emit():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False
        GLib.idle_add(emit)
        return dbus.ObjectPath(path)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != REMOTE_DESKTOP or not self.remote_desktop or name != "version":
            raise dbus.exceptions.DBusException("No such interface or property",
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        return dbus.UInt32(2)

    @dbus.service.method(REMOTE_DESKTOP, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        path = f"{PORTAL_PATH}/session/{sender_part(sender)}/{options['session_handle_token']}"
        self.sessions[path] = Session(self.bus, path, self)
        return self.respond(sender, options, 0, {"session_handle": path})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        report(f"select persist_mode={int(options.get('persist_mode', 0))} "
               f"restore_token={options.get('restore_token', '')}")
        self.sessions[session].options = options
        return self.respond(sender, options, 0, {})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="osa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Start(self, session_path, _parent, options, sender=None):
        session = self.sessions[session_path]
        token = str(session.options.get("restore_token", ""))
        if token in self.tokens:
            self.tokens.discard(token)  # a token is good for one restore
            report("restored")
        else:
            report("dialog")
            if self.answer != "allow":
                return self.respond(sender, options, 1, {})
        mutter = self.bus.get_object(MUTTER, "/org/gnome/Mutter/RemoteDesktop")
        mutter_path = mutter.CreateSession(dbus_interface=MUTTER)
        session.mutter = dbus.Interface(self.bus.get_object(MUTTER, mutter_path), MUTTER_SESSION)
        session.mutter.Start()
        results = {"devices": dbus.UInt32(int(session.options.get("types", 7)))}
        token = ""
        if int(session.options.get("persist_mode", 0)) == 2:
            token = uuid.uuid4().hex
            self.tokens.add(token)
            results["restore_token"] = token
        report(f"started restore_token={token}")
        return self.respond(sender, options, 0, results)

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}iu")
    def NotifyKeyboardKeycode(self, session, _options, keycode, state):
        self.sessions[session].mutter.NotifyKeyboardKeycode(dbus.UInt32(keycode),
                                                            bool(state))

    def end(self, session, emit):
        self.sessions.pop(session.path, None)
        if session.mutter:
            session.mutter.Stop()
        if emit:
            session.Closed({})
        session.remove_from_connection()
        report("closed")


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/fake")
        self.portal = portal

    @dbus.service.method(CONTROL, in_signature="s")
    def SetAnswer(self, answer):
        self.portal.answer = answer

    @dbus.service.method(CONTROL)
    def CloseSessions(self):
        for session in list(self.portal.sessions.values()):
            self.portal.end(session, emit=True)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1:] != ["no-remote-desktop"])
    Control(bus, portal)
    # Queued behind a portal that holds the name, it takes the name over the moment that one
    # ends, as a restarted portal does, with no gap in which the bus would start the real one.
    bus.request_name(PORTAL)
    report("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
