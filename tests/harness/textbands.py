"""Lines of text on the screen, found without reading them: the runs of rows that hold light
pixels on the program's dark background."""


def light_row_runs(rgb, width, height, threshold=0x80):
    """The (first, past-last) rows of each run of rows with a light pixel in an RGB picture,
    from the top. Text is drawn smooth, so a pixel counts as light when each of its channels
    reaches `threshold`."""
    runs, start = [], None
    for row in range(height + 1):
        line = rgb[row * width * 3:(row + 1) * width * 3]
        light = row < height and any(min(line[i:i + 3]) >= threshold
                                     for i in range(0, len(line), 3))
        if light and start is None:
            start = row
        elif not light and start is not None:
            runs.append((start, row))
            start = None
    return runs


def light_row_bands(rgb, width, height, threshold=0x80):
    """The height of each run of rows with a light pixel in an RGB picture, from the top."""
    return [end - start for start, end in light_row_runs(rgb, width, height, threshold)]


def lines_below_tallest(bands):
    """The bands below the tallest one (a picture such as a QR code)."""
    return bands[bands.index(max(bands)) + 1:]


def light_column_runs(rgb, width, height, threshold=0x80):
    """The (first, past-last) columns of each run of columns with a light pixel in an RGB
    picture, from the left."""
    runs, start = [], None
    for column in range(width + 1):
        light = column < width and any(
            min(rgb[(row * width + column) * 3:(row * width + column) * 3 + 3]) >= threshold
            for row in range(height))
        if light and start is None:
            start = column
        elif not light and start is not None:
            runs.append((start, column))
            start = None
    return runs


def runs_after_widest_gap(runs):
    """The runs right of the widest gap between two runs: in a row of the form, the field's
    text right of its label."""
    gaps = [runs[i + 1][0] - runs[i][1] for i in range(len(runs) - 1)]
    return runs[gaps.index(max(gaps)) + 1:] if gaps else []
