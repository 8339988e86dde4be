"""Using the program's tray entry with the pointer, as a user does."""

from harness import config
from harness.program import is_main_window_size
from harness.polling import wait_until
from harness.xwindows import WindowTree, click, press_keys

# Where the entries sit in the tray menu (About, Third-party notices, About Qt, a separator, Quit),
# as parts of its height: four entries of one height and a thin separator.
MENU_ENTRIES = {"About": 0.125, "Third-party notices": 0.36, "About Qt": 0.58, "Quit": 0.875}
# With the phone page the menu starts with "Pair a phone…": its middle, in pixels from the top,
# which the entries added below it leave where it is.
TOP_ENTRY_MIDDLE = 10


def _retry_click(action, outcome, what, attempt_timeout=3.0, timeout=30.0):
    """Clicks until the outcome shows. An icon can be mapped a moment before it takes input, and
    a click in that moment is lost; every click used here is harmless to repeat."""
    def attempt():
        action()
        try:
            return wait_until(outcome, what, attempt_timeout)
        except TimeoutError:
            return None
    return wait_until(attempt, what, timeout, interval=0)


def click_icon(program, tray):
    """A single left click on the tray icon, repeated until the main window is shown."""
    icon = program.wait_tray_icon(tray)
    _retry_click(lambda: click(program.display, *icon.centre),
                 lambda: program.main_window() and program.main_window().viewable,
                 "the main window to show after a click on the tray icon")


def _popup(program, known):
    tree = WindowTree(program.display)
    # Qt names untitled windows such as the menu after the program, so only the size tells
    # the menu from the main window.
    new = [w for w in tree.find(instance=config.PROGRAM_INSTANCE, top_level=True, viewable=True)
           if w.id not in known and not is_main_window_size(w)]
    return new[0] if len(new) == 1 else None


def choose_from_menu(program, tray, entry):
    """Opens the tray menu with a right click and clicks `entry` in it ("top" for the first)."""
    icon = program.wait_tray_icon(tray)
    known = {w.id for w in WindowTree(program.display).find(top_level=True, viewable=True)}
    menu = _retry_click(lambda: click(program.display, *icon.centre, button=3),
                        lambda: _popup(program, known), "the tray menu to open")
    offset = TOP_ENTRY_MIDDLE if entry == "top" else int(menu.height * MENU_ENTRIES[entry])
    click(program.display, menu.x + menu.width // 2, menu.y + offset)
    return menu


def choose_nth_from_menu(program, tray, n):
    """Opens the tray menu with a right click and chooses its `n`th entry (from 1) with the
    keyboard, as a user may: wherever the entries are drawn, the arrow keys step through them."""
    icon = program.wait_tray_icon(tray)
    known = {w.id for w in WindowTree(program.display).find(top_level=True, viewable=True)}
    menu = _retry_click(lambda: click(program.display, *icon.centre, button=3),
                        lambda: _popup(program, known), "the tray menu to open")
    press_keys(program.display, *["Down"] * n, "Return")
    return menu
