"""The phone page's picture of the PC's screen as the page shows it: colours read back from it."""

RED, GREEN = (208, 32, 32), (32, 200, 64)
PICTURE_WIDTH = 480
PICTURE_MAX_BYTES = 100 * 1024

# The colours of a grid of points across the page's picture, as the page has drawn it.
SAMPLE_PICTURE = """
    const image = document.getElementById('screen');
    if (document.getElementById('screen-box').dataset.state !== 'shown' || !image.complete ||
        !image.naturalWidth)
        return null;
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const points = [];
    for (let i = 1; i < 10; ++i)
        for (let j = 1; j < 10; ++j) {
            const d = context.getImageData(Math.floor(canvas.width * i / 10),
                                           Math.floor(canvas.height * j / 10), 1, 1).data;
            points.push([d[0], d[1], d[2]]);
        }
    return points;"""


def near(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))
