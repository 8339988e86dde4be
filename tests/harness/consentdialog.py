"""Answers the desktop portal's "Remote desktop" dialog as a person would, through the
accessibility bus: "allow" ticks "Allow remote interaction" and presses Share, "cancel" presses
Cancel. Waits for the dialog for up to the given seconds; exits 1 when none came."""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for index in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(index), depth + 1)


def find(role, name_part):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        for node in walk(desktop.get_child_at_index(index)):
            try:
                if node.get_role() == role and name_part in node.get_name().lower():
                    return node
            except gi.repository.GLib.Error:
                continue
    return None


def press(node):
    node.do_action(0)


def main():
    answer, timeout = sys.argv[1], float(sys.argv[2])
    Atspi.init()
    deadline = time.monotonic() + timeout
    wanted = "share" if answer == "allow" else "cancel"
    while True:
        button = find(Atspi.Role.PUSH_BUTTON, wanted)
        box = find(Atspi.Role.CHECK_BOX, "remote interaction")
        if button and (box or answer != "allow"):
            break
        if time.monotonic() > deadline:
            print("no remote desktop dialog came", file=sys.stderr)
            return 1
        time.sleep(0.1)
    if answer == "allow":
        if not box.get_state_set().contains(Atspi.StateType.CHECKED):
            press(box)
        while not button.get_state_set().contains(Atspi.StateType.SENSITIVE):
            if time.monotonic() > deadline:
                print("Share never became enabled", file=sys.stderr)
                return 1
            time.sleep(0.05)
    press(button)
    return 0


sys.exit(main())
