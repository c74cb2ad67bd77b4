"""The presentation the terminal matrix plays, and what a person must see of it.

Everything is made here: the pictures as raw screen rows (a character and an
attribute byte per cell), the manifest beside them, packed and bound with the
real tools. The pictures are laid out so that a screenshot can be checked:

  rows 4-5    sixteen swatches of blanks, one per background colour (the show
              uses bright backgrounds, so bit 7 gives colours 8-15)
  rows 7-8    sixteen swatches of full blocks whose foreground is their
              background: solid cells, whatever the terminal's block glyph
  rows 10-11  sixteen swatches of full blocks on another background: a person
              sees the block's colour only
  row 13      a marker that tells the intro (red), the menu (green) apart
  border      the blue backdrop on every edge cell, so the picture's place and
              cell size can be found in any terminal's window

The intro fades out when it is left and the menu fades back in; the menu's
first item is a page of known text, for the exports.
"""

import os
import subprocess

COLUMNS = 80
ROWS = 25

# The standard VGA text colours as the DAC holds them, widened to 8 bits.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

BLANK = 0x20
FULL_BLOCK = 0xDB
BACKDROP = 0x1F  # white on blue
BACKDROP_COLOUR = 1
SWATCH_WIDTH = 5
BLANK_ROWS = (4, 5)
BLOCK_ROWS = (7, 8)
BLOCK_ON_OTHER_ROWS = (10, 11)
MARKER_ROW = 13
MARKER_COLUMNS = (3, 22)
INTRO_MARKER = 4  # red
MENU_MARKER = 2  # green
PAGE_ROWS = 30
# The "│" in the title, "cellshow terminal matrix │ ..." from column 3.
TITLE_LINE_CELL = (3 + 25, 2)
DATA_NAME = "MATRIX.DAT"
PROGRAM_NAME = "matrix-player"
FADE_DELAY_MS = 30


def attribute(foreground, background):
    """An attribute byte in bright-background mode: bit 7 is background bit 3."""
    return ((background & 7) << 4) | (0x80 if background >= 8 else 0) | (foreground & 0x0F)


def other_background(colour):
    return (colour + 5) % 16


class Picture:
    def __init__(self, rows, attr):
        self.rows = rows
        self.cells = [(BLANK, attr)] * (rows * COLUMNS)

    def put(self, column, row, text, attr):
        for i, byte in enumerate(text):
            if column + i > COLUMNS:
                break
            self.cells[(row - 1) * COLUMNS + column - 1 + i] = (byte, attr)

    def data(self):
        return bytes(b for cell in self.cells for b in cell)


def swatches(picture, rows, character, attribute_of):
    for colour in range(16):
        for row in rows:
            picture.put(1 + colour * SWATCH_WIDTH, row, bytes([character]) * SWATCH_WIDTH,
                        attribute_of(colour))


def screen(title, marker, lines):
    picture = Picture(ROWS, BACKDROP)
    picture.put(3, 2, title.encode("cp437"), BACKDROP)
    swatches(picture, BLANK_ROWS, BLANK, lambda c: attribute(0, c))
    swatches(picture, BLOCK_ROWS, FULL_BLOCK, lambda c: attribute(c, c))
    swatches(picture, BLOCK_ON_OTHER_ROWS, FULL_BLOCK, lambda c: attribute(c, other_background(c)))
    first, last = MARKER_COLUMNS
    picture.put(first, MARKER_ROW, bytes([BLANK]) * (last - first + 1), attribute(15, marker))
    for i, line in enumerate(lines):
        picture.put(3, 16 + i, line.encode("cp437"), BACKDROP)
    return picture


def intro():
    return screen("cellshow terminal matrix │ intro", INTRO_MARKER,
                  ["Enter: fade out, and the menu fades in."])


def menu_background():
    return screen("cellshow terminal matrix │ menu", MENU_MARKER, [])


def page():
    picture = Picture(PAGE_ROWS, 0x07)
    for row in range(1, PAGE_ROWS + 1):
        picture.put(1, row, ("Exported row %02d ■ " % row).encode("cp437") +
                    bytes(range(0xB0, 0xB0 + 40)), 0x0E if row % 2 else 0x0B)
    return picture


LOOK_NAME = "look.bin"
LOOK_DATA_NAME = "LOOK.DAT"
LOOK_PROGRAM_NAME = "look-player"
# The look show's one picture (bit 7 blinking, the cursor shown: it stays
# at the top left, on a blank whose foreground is white): a blinking star,
# then blanks on black.
BLINK_ROW = 5
BLINK_COLUMN = 3
BLANKS_AFTER_BLINK = (4, 40)
CURSOR_CELL = (1, 1)
CURSOR_COLOUR = 15


def look():
    picture = Picture(ROWS, BACKDROP)
    picture.put(3, 2, "cellshow terminal matrix | look".encode("cp437"), BACKDROP)
    picture.put(BLINK_COLUMN, BLINK_ROW, b"*", 0x8E)
    first, last = BLANKS_AFTER_BLINK
    picture.put(first, BLINK_ROW, bytes([BLANK]) * (last - first + 1), 0x07)
    return picture


LOOK_MANIFEST = """\
[settings]
cursor_visible = true

[intro]
picture = "%s"

[[menu]]
name = "main"
background = "%s"

[[menu.item]]
label = "|15|B1 Quit "
selected_label = "|14|B4 Quit "
column = 50
row = 18
action = "quit"
""" % (LOOK_NAME, LOOK_NAME)


def exported_text(picture):
    """What the T export writes: 80 characters and CR LF per row."""
    out = bytearray()
    for row in range(picture.rows):
        out += bytes(cell[0] for cell in picture.cells[row * COLUMNS:(row + 1) * COLUMNS])
        out += b"\r\n"
    return bytes(out)


MANIFEST = """\
[settings]
bright_background = true
cursor_visible = false
fade_delay_ms = %d

[intro]
picture = "intro.bin"
fade_on_close = true

[[menu]]
name = "main"
background = "menu.bin"

[[menu.item]]
label = "|15|B1 Page of known text "
selected_label = "|14|B4 Page of known text "
column = 50
row = 16
page = "page.bin"

[[menu.item]]
label = "|15|B1 Quit "
selected_label = "|14|B4 Quit "
column = 50
row = 18
action = "quit"
""" % FADE_DELAY_MS


def build(directory, cellshow):
    """Writes the pictures and manifest into `directory`, packs and binds them.
    Returns the path of the bound player."""
    os.makedirs(directory, exist_ok=True)
    for name, picture in (("intro.bin", intro()), ("menu.bin", menu_background()),
                          ("page.bin", page()), (LOOK_NAME, look())):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(picture.data())
    manifest = os.path.join(directory, "matrix.toml")
    with open(manifest, "w") as f:
        f.write(MANIFEST)
    data = os.path.join(directory, DATA_NAME)
    program = os.path.join(directory, PROGRAM_NAME)
    subprocess.run([cellshow, "pack", "--quiet", manifest, "-o", data], check=True)
    subprocess.run([cellshow, "bind", data, "-o", program], check=True)
    look_manifest = os.path.join(directory, "look.toml")
    with open(look_manifest, "w") as f:
        f.write(LOOK_MANIFEST)
    look_data = os.path.join(directory, LOOK_DATA_NAME)
    subprocess.run([cellshow, "pack", "--quiet", look_manifest, "-o", look_data], check=True)
    subprocess.run([cellshow, "bind", look_data, "-o", os.path.join(directory, LOOK_PROGRAM_NAME)],
                   check=True)
    return program
