"""The terminal matrix's runs in a terminal that draws the PC's picture
(sixel or the kitty graphics protocol): the screenshot against `cellshow
render` of the same screen at the same scale, pixel for pixel; the fade
seen step by step; a blinking character seen in both phases; and at the
end the picture replaced by the text of the last screen.

Over the slow link the same fade is also played in text cells, and the two
fades' times compared: the picture's must be within 10% of the text's, in
fewer steps than the text's.
"""

import os
import subprocess
import time

from PIL import Image, ImageChops

import screen as scr
import show

# Sixel gives colours in percent: a component may come back 1 off.
PIXEL_TOLERANCE = 3
# The share of the picture's pixels that may differ (none did when this was
# written; a terminal's own cursor may stand on one cell).
PIXEL_MISS_ALLOWED = 0.002
PICTURE_TIMEOUT_S = 20
FADE_TIMEOUT_S = 20
EXIT_TIMEOUT_S = 15
FADE_LEVELS_NEEDED = 3
SLOW_LINK_TIME_SHARE = 0.10


class Placed:
    """The picture found in a screenshot: its top-left pixel, its scale and
    cell width, and the reference it matched."""

    def __init__(self, left, top, scale, font_width, misses, reference):
        self.left = left
        self.top = top
        self.scale = scale
        self.font_width = font_width
        self.misses = misses
        self.reference = reference

    def grid(self):
        return scr.Grid(self.left, self.top, self.font_width * self.scale, 16 * self.scale)

    def describe(self):
        return "%dx%d at %d,%d (scale %d)" % (self.reference.size[0], self.reference.size[1],
                                             self.left, self.top, self.scale)


def references(cellshow, picture_path, work, options=("--bright-background",), tag="intro"):
    """`cellshow render` of the picture at every scale and cell width tried."""
    out = {}
    for font_width in (9, 8):
        for scale in (1, 2, 3):
            path = os.path.join(work, "render-%s-%d-%d.png" % (tag, font_width, scale))
            subprocess.run([cellshow, "render", "--quiet"] + list(options) + [
                "--scale", str(scale), "--font-width", str(font_width), picture_path, "-o",
                path], check=True)
            out[(font_width, scale)] = Image.open(path).convert("RGB")
    return out


def misses(image, reference, left, top):
    width, height = reference.size
    if left + width > image.size[0] or top + height > image.size[1]:
        return width * height
    diff = ImageChops.difference(image.crop((left, top, left + width, top + height)),
                                 reference).convert("L")
    return sum(diff.point(lambda v: 255 if v > PIXEL_TOLERANCE else 0).histogram()[255:])


def place(image, window_box, refs):
    """The picture in the window, as one of `refs` at its place; None when
    none is there. Its top-left pixel is the first of the backdrop's colour
    in the window (the terminals' light theme has none of it)."""
    backdrop = show.VGA[show.BACKDROP_COLOUR]
    left0, top0, right0, bottom0 = window_box
    crop = image.crop(window_box)
    mask = scr.mask_of(crop, backdrop)
    box = mask.getbbox()
    if box is None:
        return None
    left, top = left0 + box[0], top0 + box[1]
    best = None
    for (font_width, scale), reference in refs.items():
        missed = misses(image, reference, left, top)
        if best is None or missed < best.misses:
            best = Placed(left, top, scale, font_width, missed, reference)
    return best


def wait_for_placed(session, refs, timeout_s=PICTURE_TIMEOUT_S):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        placed = place(session.grab(), session.window_box(), refs)
        if placed is not None and placed.misses <= PIXEL_MISS_ALLOWED * placed.reference.size[0] * \
                placed.reference.size[1]:
            return placed
        time.sleep(0.1)
    return place(session.grab(), session.window_box(), refs)


def check_pixels(placed):
    if placed is None:
        return "FAIL", "no picture of the backdrop's colour in the window"
    total = placed.reference.size[0] * placed.reference.size[1]
    detail = "%s: %d of %d pixels off by more than %d" % (placed.describe(), placed.misses, total,
                                                          PIXEL_TOLERANCE)
    return ("ok" if placed.misses <= PIXEL_MISS_ALLOWED * total else "FAIL"), detail


def record_fade(session, box, full):
    """(seconds, brightness) of `box` from Enter until it is bright again and
    still."""
    samples = []
    started = time.monotonic()
    went_dark = False
    previous = None
    session.key("Return")
    while time.monotonic() - started < FADE_TIMEOUT_S:
        image = session.grab()
        level = scr.brightness(image, box)
        samples.append((time.monotonic() - started, level))
        went_dark = went_dark or level < 0.05 * full
        if went_dark and level >= full - 2:
            if previous is not None and image.tobytes() == previous.tobytes():
                return samples, image
            previous = image
            time.sleep(0.25)
            continue
        time.sleep(0.005)
    return samples, None


def levels_between(values, full):
    return {round(20 * v / full) for v in values if 0.08 * full < v < 0.92 * full}


def fade_out_seconds(samples, full):
    """From the first shot that is any darker to the darkest: the fade out as
    it is seen. (Not between 92% and 8%: where steps are dropped a picture
    holds several, and where one falls against those marks moves either end
    by a picture's time; the first step and the last are always drawn, though
    the last, black, may be on the screen for less than a shot's time.)"""
    start = next((i for i, (_, v) in enumerate(samples) if v < 0.98 * full), None)
    if start is None:
        return None
    darkest = min(range(start, len(samples)), key=lambda i: samples[i][1])
    if samples[darkest][1] > 0.08 * full:
        return None
    return samples[darkest][0] - samples[start][0]


def judge_fade(samples, full):
    if not samples:
        return "FAIL", "no screenshot", None
    values = [v for _, v in samples]
    darkest = min(range(len(values)), key=lambda i: values[i])
    down = levels_between(values[:darkest], full)
    up = levels_between(values[darkest:], full)
    seconds = fade_out_seconds(samples, full)
    detail = "down through %d levels, up through %d, out in %s s" % (
        len(down), len(up), "%.2f" % seconds if seconds is not None else "?")
    if values[darkest] > 0.05 * full:
        return "FAIL", "never black: " + detail, seconds
    if len(down) < FADE_LEVELS_NEEDED or len(up) < FADE_LEVELS_NEEDED:
        return "FAIL", "jumps instead of fading: " + detail, seconds
    return "ok", detail, seconds


def white_swatch_box(grid):
    left, top, right, bottom = grid.box(1 + 15 * show.SWATCH_WIDTH, show.BLANK_ROWS[0],
                                        show.SWATCH_WIDTH, 2)
    return (left + 2, top + 2, right - 2, bottom - 2)


def text_after_end(session, placed, marker):
    """After the end the picture is gone and the screen's text is there in
    its place, in the terminal's cells: the marker row in its colour, in
    cells other than the picture's own (unless they are the same size)."""
    image = session.grab()
    image.save(session.path("after.png"))
    found = None
    for mode in ("exact", "256"):
        grid = scr.find_grid(image, mode)
        if grid is None:
            continue
        first, last = show.MARKER_COLUMNS
        if scr.region_matches(image, grid, first, show.MARKER_ROW, last - first + 1, 1,
                              scr.MODES[mode][marker]):
            found = grid
            break
    still = placed is not None and misses(image, placed.reference, placed.left, placed.top) == 0
    return found, still
