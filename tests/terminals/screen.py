"""Reading screenshots of a terminal window: where the player's 80 x 25 cells
are, what colour a block of cells shows, how bright a cell is.

Colours are compared with a tolerance of 2 in each component: terminals draw
cell backgrounds exactly, and the 256-colour palette's nearest entries differ
from the DAC's colours by 5 or more, so the two are never mistaken.
"""

from PIL import Image, ImageChops, ImageGrab, ImageStat

import show

TOLERANCE = 2


def grab(display, box=None):
    return ImageGrab.grab(bbox=box, xdisplay=display)


def xterm256_rgb(index):
    if index >= 232:
        grey = 8 + (index - 232) * 10
        return (grey, grey, grey)
    levels = (0, 95, 135, 175, 215, 255)
    cube = index - 16
    return (levels[cube // 36], levels[cube // 6 % 6], levels[cube % 6])


def nearest_xterm256(rgb):
    """The colour of the entry of 16-255 nearest to `rgb` (the first on a tie)."""
    best = min(range(16, 256),
               key=lambda i: (sum((a - b) ** 2 for a, b in zip(xterm256_rgb(i), rgb)), i))
    return xterm256_rgb(best)


# xterm's own 16 colours, ANSI order.
XTERM_16 = [(0x00, 0x00, 0x00), (0xCD, 0x00, 0x00), (0x00, 0xCD, 0x00), (0xCD, 0xCD, 0x00),
            (0x00, 0x00, 0xEE), (0xCD, 0x00, 0xCD), (0x00, 0xCD, 0xCD), (0xE5, 0xE5, 0xE5),
            (0x7F, 0x7F, 0x7F), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
            (0x5C, 0x5C, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]


def ansi_of_text_colour(c):
    """The terminal colour of the same hue as PC text colour c (blue and red
    swap places)."""
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2)


# What text colour c looks like in each of the ways the player may colour:
# exactly, as the 256-colour palette's nearest entry, or as the terminal's
# own colour of its hue in an xterm whose palette is not set.
MODES = {
    "exact": [tuple(c) for c in show.VGA],
    "256": [nearest_xterm256(c) for c in show.VGA],
    "xterm 16": [XTERM_16[ansi_of_text_colour(c)] for c in range(16)],
    # As mlterm 3.9 draws each in 24-bit colour (38;2 and 48;2): a colour
    # close to an entry of its 256-colour palette comes out as that entry
    # (0000AA as 0000AF), one further off as it is (00AA00) — seen in its
    # window, cell by cell.
    "mlterm 24-bit": [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAF), (0x00, 0xAA, 0x00),
                      (0x00, 0xAA, 0xAA), (0xAF, 0x00, 0x00), (0xAF, 0x00, 0xAF),
                      (0xAA, 0x55, 0x00), (0xA8, 0xA8, 0xA8), (0x58, 0x58, 0x58),
                      (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
                      (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x5F),
                      (0xFF, 0xFF, 0xFF)],
}
# The modes a terminal that takes the DAC's colours is seen in.
DRAWN_MODES = ("exact", "256")


def mask_of(image, rgb, tolerance=TOLERANCE):
    """A greyscale image: 255 where `image` is within tolerance of `rgb`."""
    solid = Image.new("RGB", image.size, rgb)
    r, g, b = ImageChops.difference(image, solid).split()
    worst = ImageChops.lighter(ImageChops.lighter(r, g), b)
    return worst.point(lambda v: 255 if v <= tolerance else 0)


def share_of(image, rgb, tolerance=TOLERANCE):
    """The share of `image`'s pixels within tolerance of `rgb`."""
    histogram = mask_of(image, rgb, tolerance).histogram()
    total = image.size[0] * image.size[1]
    return histogram[255] / total if total else 0.0


def share_between(image, one, other, tolerance=TOLERANCE):
    """The share of `image`'s pixels whose every component lies between those
    of `one` and `other`: either colour, or a blend of the two, as a glyph's
    smoothed edge gives."""
    masks = []
    for channel, a, b in zip(image.split(), one, other):
        low, high = min(a, b) - tolerance, max(a, b) + tolerance
        masks.append(channel.point(lambda v, low=low, high=high: 255 if low <= v <= high else 0))
    both = ImageChops.multiply(ImageChops.multiply(masks[0], masks[1]), masks[2])
    total = image.size[0] * image.size[1]
    return both.histogram()[255] / total if total else 0.0


def most_common_colour(image):
    colours = image.getcolors(maxcolors=1 << 20)
    return max(colours)[1] if colours else None


class Grid:
    """The player's cells in a window: origin and cell size in pixels."""

    def __init__(self, left, top, cell_width, cell_height):
        self.left = left
        self.top = top
        self.cell_width = cell_width
        self.cell_height = cell_height

    def box(self, column, row, columns=1, rows=1):
        """Pixel box of `columns` x `rows` cells from (column, row), 1-based."""
        x = self.left + (column - 1) * self.cell_width
        y = self.top + (row - 1) * self.cell_height
        return (x, y, x + columns * self.cell_width, y + rows * self.cell_height)

    def describe(self):
        return "%dx%d cells at %d,%d" % (self.cell_width, self.cell_height, self.left, self.top)


def find_grid(image, mode):
    """The grid of a picture whose every edge cell shows the backdrop colour,
    or None when no such picture is on screen."""
    box = mask_of(image, MODES[mode][show.BACKDROP_COLOUR]).getbbox()
    if box is None:
        return None
    width, height = box[2] - box[0], box[3] - box[1]
    if width % show.COLUMNS or height % show.ROWS:
        return None
    cell_width, cell_height = width // show.COLUMNS, height // show.ROWS
    if cell_width < 4 or cell_height < 6:
        return None
    return Grid(box[0], box[1], cell_width, cell_height)


def region_matches(image, grid, column, row, columns, rows, rgb, allowed_miss=0.002):
    return share_of(image.crop(grid.box(column, row, columns, rows)), rgb) >= 1.0 - allowed_miss


def brightness(image, box):
    return sum(ImageStat.Stat(image.crop(box)).mean) / 3.0
