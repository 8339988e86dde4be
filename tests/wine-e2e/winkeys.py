"""The virtual-key codes of the keys the program presses, as the key window records them."""

VK_LEFT, VK_RIGHT = 0x25, 0x27
VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK = 0xB0, 0xB1
# The phone page's own: start the show, black the screen, end the show.
VK_F5, VK_B, VK_ESCAPE = 0x74, 0x42, 0x1B


def presses(*keys):
    """What the key window records for each key pressed and released in turn."""
    return [(kind, key) for key in keys for kind in ("down", "up")]
