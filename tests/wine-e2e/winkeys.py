"""The virtual-key codes of the four keys, as the key window records them."""

VK_LEFT, VK_RIGHT = 0x25, 0x27
VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK = 0xB0, 0xB1


def presses(*keys):
    """What the key window records for each key pressed and released in turn."""
    return [(kind, key) for key in keys for kind in ("down", "up")]
