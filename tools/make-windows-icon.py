#!/usr/bin/env python3
"""Makes resources/windows/app.ico from resources/App.png.

The icon holds one 128 x 128 image at 24 bits per pixel with a 1-bit transparency mask: what
the executable's icon resource is. Pixels less than half opaque become transparent (mask bit
set, colour black, so that nothing of the colour shows through the mask); the others keep
their colour. Standard library only.

    tools/make-windows-icon.py [resources/App.png [resources/windows/app.ico]]
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 128


def read_png(path):
    """Returns (width, height, rows of RGBA tuples) of an 8-bit RGB or RGBA PNG."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    offset, header, idat = 8, None, bytearray()
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only non-interlaced 8-bit RGB or RGBA images are handled")
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(bytes(idat))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: bad filter type {kind}")
        previous = line
        pixels = [tuple(line[x * channels:x * channels + channels]) for x in range(width)]
        rows.append([p if channels == 4 else p + (255,) for p in pixels])
    return width, height, rows


def make_icon(rows):
    colour, mask = bytearray(), bytearray()
    for row in reversed(rows):  # DIB rows go bottom-up
        bits = 0
        for x, (r, g, b, a) in enumerate(row):
            transparent = a < 128
            colour += b"\0\0\0" if transparent else bytes((b, g, r))
            bits = (bits << 1) | transparent
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
    # 128 pixels make rows of 384 colour bytes and 16 mask bytes: both already DWORD-aligned.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 24, 0, 0, 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = Path(__file__).resolve().parent.parent
    source = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "App.png"
    target = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "resources" / "windows" / "app.ico"
    width, height, rows = read_png(source)
    if (width, height) != (SIZE, SIZE):
        raise ValueError(f"{source}: {width} x {height}, expected {SIZE} x {SIZE}")
    target.write_bytes(make_icon(rows))


if __name__ == "__main__":
    main()
