"""A private D-Bus session with a StatusNotifierWatcher and host of our own, as KDE Plasma and
GNOME's AppIndicator extension provide: programs that find the watcher put their tray entry on
the bus as a StatusNotifierItem (its menu exported through com.canonical.dbusmenu) instead of
into an X tray.

The bus listens on a socket file in a folder of its own, which the program reaches from its
network namespace (an abstract socket, the session bus's default, would not be seen there).
Run as a script, this file is the watcher: it owns org.kde.StatusNotifierWatcher, takes
registrations and prints "item <bus name> <object path>" for each.
"""

import os
import shutil
import sys
import tempfile

from harness.processes import Child, ChildOwner

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

# Written out in full: clients such as QDBusInterface read the properties from the
# introspection data, which dbus-python would not include.
WATCHER_INTROSPECTION = f"""<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="{PROPERTIES}">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class SessionBus(ChildOwner):
    """dbus-daemon with the session bus's configuration, on a socket in a private folder."""

    def __init__(self, log_path=None):
        self._dir = tempfile.mkdtemp(prefix="tamblex-bus-")
        self.address = f"unix:path={self._dir}/bus"
        self._child = Child(["dbus-daemon", "--session", "--nofork", "--print-address",
                             f"--address={self.address}"], log_path=log_path)
        self._child.output.wait_for(lambda lines: lines, "the session bus to start")

    def close(self):
        super().close()
        shutil.rmtree(self._dir, ignore_errors=True)

    def connect(self):
        import dbus
        return dbus.bus.BusConnection(self.address)


class StatusNotifierWatcher(ChildOwner):
    """The watcher (this file as a script) on `bus`."""

    def __init__(self, bus, log_path=None):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
        self._child = Child([sys.executable, "-u", os.path.abspath(__file__)], env=env,
                            log_path=log_path)
        self._child.output.wait_for_line("ready")
        self._items_taken = 0

    def wait_new_item(self, timeout=30.0):
        """The next item to register after those already taken, as (bus name, object path)."""
        def new_items(lines):
            return [l for l in lines if l.startswith("item ")][self._items_taken:]
        line = self._child.output.wait_for(lambda lines: next(iter(new_items(lines)), None),
                                           "a StatusNotifierItem to register", timeout)
        self._items_taken += 1
        _, name, path = line.split()
        return name, path


def _serve_watcher():
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    class Watcher(dbus.service.Object):
        def __init__(self, bus):
            super().__init__(bus, WATCHER_PATH)
            self.items = []

        @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            # Either the item's bus name (at the usual path) or, as some do, its object path on
            # the caller's connection.
            name, path = (sender, service) if service.startswith("/") else \
                (service, "/StatusNotifierItem")
            self.items.append(name + path)
            print("item", name, path, flush=True)
            self.StatusNotifierItemRegistered(name + path)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="")
        def StatusNotifierHostRegistered(self):
            pass

        @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.GetAll(interface)[name]

        @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                    "IsStatusNotifierHostRegistered": True,
                    "ProtocolVersion": dbus.Int32(0)}

        @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
        def Introspect(self):
            return WATCHER_INTROSPECTION

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    # The host is this same process: a tray that shows items is there.
    bus.request_name(WATCHER)
    bus.request_name(f"org.kde.StatusNotifierHost-{os.getpid()}")
    watcher.StatusNotifierHostRegistered()
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    _serve_watcher()
