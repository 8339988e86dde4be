"""The program's tray icon in the taskbar of the Wine virtual desktop, used with the pointer.

Wine draws the tray icons into its taskbar, which is part of the desktop's X window: the icon is
found as what is drawn at the taskbar's right end, where nothing else is."""

from harness.polling import wait_until
from harness.xwindows import WindowTree, click

# The right end of the taskbar along the bottom of the desktop, where the tray sits.
TRAY_REGION_SIZE = (100, 20)
# Where the entries sit in the tray menu (About, Third-party notices, About Qt, a separator, Quit),
# as parts of its height: four entries of one height and a thin separator.
MENU_ENTRIES = {"About": 0.125, "Third-party notices": 0.36, "About Qt": 0.58, "Quit": 0.875}


def _luminance(pixel):
    return (0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]) / 255


class TrayIcon:
    def __init__(self, stage):
        self.stage = stage
        desktop = stage.desktop_window
        width, height = TRAY_REGION_SIZE
        self.region = (desktop.x + desktop.width - width, desktop.y + desktop.height - height,
                       width, height)

    def _icon_box(self):
        """The box around what differs from the taskbar's own colour (its commonest)."""
        pixels = self.stage.pixels(*self.region)
        x0, y0, width, _ = self.region
        colours = [pixels[i:i + 3] for i in range(0, len(pixels), 3)]
        background = max(set(colours), key=colours.count)
        drawn = [i for i, colour in enumerate(colours) if colour != background]
        if not drawn:
            return None
        xs = [i % width for i in drawn]
        ys = [i // width for i in drawn]
        return (x0 + min(xs), y0 + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def wait_for_icon(self, timeout=60.0):
        """The centre of the icon once it is drawn: something icon-sized at the taskbar's end."""
        boxes = []

        def icon():
            box = self._icon_box()
            boxes.append(box)
            if box and 8 <= box[2] <= 40 and 8 <= box[3] <= 40:
                return box[0] + box[2] // 2, box[1] + box[3] // 2
            return None
        try:
            return wait_until(icon, "the program's icon in the tray", timeout)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; last seen there: {boxes[-1]}") from None

    def open_menu(self, icon, timeout=120.0):
        """Right-clicks the icon until the program's menu is up, and returns its window."""
        known = {w.id for w in WindowTree(self.stage.display).find(viewable=True)}

        def menu():
            new = [w for w in WindowTree(self.stage.display).find(viewable=True)
                   if w.id not in known and w.width > 20]
            return new[0] if len(new) == 1 else None

        def attempt():
            # A menu that came up late after an earlier click counts too.
            if menu():
                return menu()
            click(self.stage.display, *icon, button=3)
            try:
                return wait_until(menu, "the tray menu", 15.0)
            except TimeoutError:
                return None
        return wait_until(attempt, "the tray menu to open", timeout, interval=0)

    def menu_contrast(self, menu):
        """How far the brightest or darkest pixel of the first entry is from its background."""
        top = menu.y + menu.height // 20
        height = max(1, menu.height * 2 // 5 - menu.height // 20)
        pixels = self.stage.pixels(menu.x + 2, top, menu.width - 4, height)
        colours = [pixels[i:i + 3] for i in range(0, len(pixels), 3)]
        background = max(set(colours), key=colours.count)
        base = _luminance(background)
        return max(abs(_luminance(c) - base) for c in colours)

    def choose(self, menu, entry):
        click(self.stage.display, menu.x + menu.width // 2,
              menu.y + int(menu.height * MENU_ENTRIES[entry]))
