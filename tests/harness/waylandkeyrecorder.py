"""A native Wayland window (GTK 3, GDK_BACKEND=wayland) that prints every key event it gets:
"press|release <keysym in hex> <CLOCK_MONOTONIC microseconds>", and "focus-in" once it has the
keyboard focus."""

import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def report(text):
    print(text, flush=True)


def on_key(_widget, event, kind):
    report(f"{kind} {event.keyval:#x} {time.monotonic_ns() // 1000}")
    return True


window = Gtk.Window(title="tamblex-wayland-keyrecorder")
window.set_default_size(320, 200)
window.connect("key-press-event", on_key, "press")
window.connect("key-release-event", on_key, "release")
window.connect("focus-in-event", lambda *_: report("focus-in"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
