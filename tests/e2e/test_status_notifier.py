"""The tray entry on desktops that host StatusNotifierItems over D-Bus (KDE Plasma, GNOME with
the AppIndicator extension): on a private session bus with a watcher and host of our own, the
program registers its item with its icon and title, exports a menu with About and Quit that work
when clicked, and shows its window on Activate."""

import os
import re
import time
import unittest

import dbus

from harness import config
from harness.desktop import Desktop
from harness.polling import wait_until
from harness.statusnotifier import DBUSMENU, ITEM, PROPERTIES, SessionBus, StatusNotifierWatcher


def menu_entries(menu):
    """The labels of the menu's top-level entries, mapped to their ids."""
    menu.AboutToShow(0)
    _revision, (_root, _properties, children) = menu.GetLayout(0, -1, [])
    return {str(child[1]["label"]).replace("&", ""): int(child[0]) for child in children
            if "label" in child[1]}


def click(menu, entry_id):
    menu.Event(entry_id, "clicked", dbus.String("", variant_level=1), int(time.time()))


def icon_shown(properties):
    """An item shows an icon from a pixmap it carries or from a named icon or file."""
    pixmaps = properties.get("IconPixmap", [])
    if any(width > 0 and height > 0 and len(data) == 4 * width * height
           for width, height, data in pixmaps):
        return True
    name = str(properties.get("IconName", ""))
    return bool(name) and (not name.startswith("/") or os.path.getsize(name) > 0)


class StatusNotifierTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop("status-notifier").__enter__()
        cls.addClassCleanup(cls.desktop.close)
        artifacts = cls.desktop.artifacts
        cls.bus = SessionBus(os.path.join(artifacts, "dbus-daemon.log"))
        cls.addClassCleanup(cls.bus.close)
        cls.watcher = StatusNotifierWatcher(cls.bus, os.path.join(artifacts, "watcher.log"))
        cls.addClassCleanup(cls.watcher.close)
        cls.connection = cls.bus.connect()
        cls.addClassCleanup(cls.connection.close)

    def setUp(self):
        self.program = self.desktop.start_program(
            environment={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        self.addCleanup(self.program.close)
        self.program.log.wait_for_line("Service started")
        self.program.wait_main_window()
        name, path = self.watcher.wait_new_item()
        self.item = self.connection.get_object(name, path)
        self.properties = self.item.GetAll(ITEM, dbus_interface=PROPERTIES)
        self.menu = dbus.Interface(self.connection.get_object(name, self.properties["Menu"]),
                                   DBUSMENU)

    def test_item_carries_the_icon_and_the_title(self):
        self.assertEqual(self.properties["Title"], config.PROGRAM_TITLE)
        self.assertTrue(icon_shown(self.properties), self.properties)
        self.assertEqual(self.properties["Status"], "Active")
        # Not in an X tray as well.
        self.assertIsNone(self.program.tray_icon(self.desktop.tray))

    def test_about_in_the_menu_hides_and_shows_the_window_and_activate_shows_it(self):
        about = menu_entries(self.menu)["About"]
        click(self.menu, about)
        self.program.wait_main_window(viewable=False)
        self.item.Activate(0, 0, dbus_interface=ITEM)
        self.program.wait_main_window(viewable=True)
        click(self.menu, about)
        self.program.wait_main_window(viewable=False)
        click(self.menu, about)
        self.program.wait_main_window(viewable=True)

    def test_the_tooltip_tells_the_last_command_and_its_sender(self):
        def tooltip_title():
            _icon, _pixmaps, title, _text = self.item.Get(ITEM, "ToolTip",
                                                          dbus_interface=PROPERTIES)
            return str(title)
        self.assertEqual(tooltip_title(), "No command received yet")
        self.desktop.send("prev")
        sender = self.desktop.pair.controller_address
        title = wait_until(lambda: tooltip_title().startswith("Last command:") and tooltip_title(),
                           "the tooltip to tell the command")
        self.assertRegex(title, rf"^Last command: Previous Track, from {re.escape(sender)} "
                                rf"at \d\d:\d\d:\d\d$")

    def test_quit_in_the_menu_ends_the_program_with_0(self):
        click(self.menu, menu_entries(self.menu)["Quit"])
        self.assertEqual(self.program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
