"""The X windows on a display as xwininfo reports them, and pointer/keyboard input via xdotool."""

import re
from dataclasses import dataclass, field

_TREE_LINE = re.compile(
    r'^(?P<indent>\s+)(?P<id>0x[0-9a-f]+) (?:"(?P<name>.*)"|\(has no name\)): '
    r'\((?:"(?P<instance>[^"]*)" "(?P<wm_class>[^"]*)")?\)\s+'
    r'(?P<w>\d+)x(?P<h>\d+)\+-?\d+\+-?\d+\s+\+(?P<x>-?\d+)\+(?P<y>-?\d+)')


@dataclass
class Window:
    id: int
    name: str
    instance: str
    wm_class: str
    x: int  # absolute position on the screen
    y: int
    width: int
    height: int
    parent: int
    viewable: bool = False
    children: list = field(default_factory=list)

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


class WindowTree:
    """A snapshot of every window below the root."""

    def __init__(self, display):
        self.display = display
        out = display.tool(["xwininfo", "-root", "-tree"]).stdout
        self.windows = {}
        stack = []  # (indent, id) of the windows the next lines may be children of
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
        for line in out.splitlines():
            match = _TREE_LINE.match(line)
            if not match:
                continue
            indent = len(match.group("indent"))
            while stack and stack[-1][0] >= indent:
                stack.pop()
            parent = stack[-1][1] if stack else root
            window = Window(int(match.group("id"), 16), match.group("name") or "",
                            match.group("instance") or "", match.group("wm_class") or "",
                            int(match.group("x")), int(match.group("y")),
                            int(match.group("w")), int(match.group("h")), parent)
            self.windows[window.id] = window
            if parent in self.windows:
                self.windows[parent].children.append(window.id)
            stack.append((indent, window.id))
        self.root = root
        # xwininfo -tree does not give map states; xdotool lists the viewable windows.
        visible = display.tool(["xdotool", "search", "--onlyvisible", "--name", ""]).stdout
        for wid in visible.split():
            if int(wid) in self.windows:
                self.windows[int(wid)].viewable = True

    def descendants(self, window_id):
        for child in self.windows[window_id].children:
            yield self.windows[child]
            yield from self.descendants(child)

    def find(self, name=None, instance=None, wm_class=None, viewable=None, top_level=None,
             under=None):
        candidates = self.descendants(under) if under else self.windows.values()
        return [w for w in candidates
                if (name is None or w.name == name)
                and (instance is None or w.instance == instance)
                and (wm_class is None or w.wm_class == wm_class)
                and (viewable is None or w.viewable == viewable)
                and (top_level is None or (w.parent == self.root) == top_level)]

    def find_one(self, **criteria):
        """The one window matching, or None when there is none or more than one."""
        found = self.find(**criteria)
        return found[0] if len(found) == 1 else None


def is_viewable(display, window_id):
    out = display.tool(["xwininfo", "-id", str(window_id)]).stdout
    return "Map State: IsViewable" in out


def click(display, x, y, button=1):
    result = display.tool(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])
    if result.returncode != 0:
        raise RuntimeError(f"xdotool click failed: {result.stderr}")


def press_keys(display, *keys):
    """Real (XTest) key presses, to whichever window has the focus."""
    result = display.tool(["xdotool", "key", *keys])
    if result.returncode != 0:
        raise RuntimeError(f"xdotool key failed: {result.stderr}")


def focus(display, window_id):
    result = display.tool(["xdotool", "windowfocus", "--sync", str(window_id)])
    if result.returncode != 0:
        raise RuntimeError(f"xdotool windowfocus failed: {result.stderr}")
