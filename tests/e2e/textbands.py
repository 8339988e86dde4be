"""Lines of text on the screen, found without reading them: the runs of rows that hold light
pixels on the program's dark background."""


def light_row_bands(rgb, width, height, threshold=0x80):
    """The height of each run of rows with a light pixel in an RGB picture, from the top.
    Text is drawn smooth, so a pixel counts as light when each of its channels reaches
    `threshold`."""
    bands, start = [], None
    for row in range(height + 1):
        line = rgb[row * width * 3:(row + 1) * width * 3]
        light = row < height and any(min(line[i:i + 3]) >= threshold
                                     for i in range(0, len(line), 3))
        if light and start is None:
            start = row
        elif not light and start is not None:
            bands.append(row - start)
            start = None
    return bands


def lines_below_tallest(bands):
    """The bands below the tallest one (a picture such as a QR code)."""
    return bands[bands.index(max(bands)) + 1:]
