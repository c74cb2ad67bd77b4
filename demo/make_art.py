#!/usr/bin/env python3
"""Draws the demo's pictures into demo/art/. The pictures are committed; run
this again only after changing it. Every picture is drawn here from boxes,
blocks and text, in the 16 PC colours.

Colours are PC attribute numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
5 magenta, 6 brown, 7 light grey, 8-15 their bright forms.
"""

import os
import random

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "art")
W = 80

# Code page 437 bytes for the box and block characters used below.
H2, V2, TL2, TR2, BL2, BR2 = 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC
H1, V1, TL1, TR1, BL1, BR1 = 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9
LT2, RT2 = 0xB5, 0xC6  # single-to-double tees, for titles set into a line
FULL, LOWER, UPPER, LIGHT, MEDIUM, DARK = 0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2
TRIANGLE, DOT, BULLET, STAR = 0x1E, 0xFA, 0xF9, 0x0F


class Canvas:
    def __init__(self, rows, fg=7, bg=0):
        self.rows = rows
        self.cells = [[(0x20, fg, bg) for _ in range(W)] for _ in range(rows)]

    def put(self, col, row, ch, fg, bg=None):
        """Column and row are 1-based, as everywhere in the player."""
        if 1 <= col <= W and 1 <= row <= self.rows:
            old = self.cells[row - 1][col - 1]
            self.cells[row - 1][col - 1] = (ch, fg, old[2] if bg is None else bg)

    def text(self, col, row, s, fg, bg=None):
        for i, ch in enumerate(s.encode("cp437")):
            self.put(col + i, row, ch, fg, bg)

    def center(self, row, s, fg, bg=None):
        self.text((W - len(s)) // 2 + 1, row, s, fg, bg)

    def fill(self, left, top, right, bottom, ch, fg, bg):
        for r in range(top, bottom + 1):
            for c in range(left, right + 1):
                self.put(c, r, ch, fg, bg)

    def box(self, left, top, right, bottom, fg, bg=None, double=True):
        h, v, tl, tr, bl, br = (H2, V2, TL2, TR2, BL2, BR2) if double else (H1, V1, TL1, TR1, BL1, BR1)
        for c in range(left + 1, right):
            self.put(c, top, h, fg, bg)
            self.put(c, bottom, h, fg, bg)
        for r in range(top + 1, bottom):
            self.put(left, r, v, fg, bg)
            self.put(right, r, v, fg, bg)
        self.put(left, top, tl, fg, bg)
        self.put(right, top, tr, fg, bg)
        self.put(left, bottom, bl, fg, bg)
        self.put(right, bottom, br, fg, bg)

    def shadow(self, left, top, right, bottom):
        for r in range(top + 1, bottom + 2):
            self.put(right + 1, r, self.cells[r - 1][right][0] if r <= self.rows and right < W else 0x20, 8, 0)
        for c in range(left + 1, right + 2):
            if bottom + 1 <= self.rows:
                self.put(c, bottom + 1, self.cells[bottom][c - 1][0], 8, 0)

    # --- output -----------------------------------------------------------

    def ansi(self, sauce_title=None, ice=False):
        """ANSI art: SGR colours, bold for bright foregrounds, blink for bright
        backgrounds; rows end in CR LF except full ones, which wrap, and empty ones, which
        are a move to the next row."""
        ansi_of = [0, 4, 2, 6, 1, 5, 3, 7]  # PC colour to ANSI colour
        out = bytearray(b"\x1b[0m\x1b[2J\x1b[1;1H")
        state = None
        for r, row in enumerate(self.cells):
            # Trailing blanks on black need not be written.
            last = W
            while last > 0 and row[last - 1][0] == 0x20 and row[last - 1][2] == 0:
                last -= 1
            for c in range(last):
                ch, fg, bg = row[c]
                if (fg, bg) != state:
                    codes = ["0"]
                    if fg >= 8:
                        codes.append("1")
                    if bg >= 8:
                        codes.append("5")
                    codes.append(str(30 + ansi_of[fg & 7]))
                    codes.append(str(40 + ansi_of[bg & 7]))
                    out += ("\x1b[" + ";".join(codes) + "m").encode()
                    state = (fg, bg)
                out.append(ch)
            if last == 0 and r < self.rows - 1:
                # An empty row is a move to the next one: a line break
                # right after a full row that wrapped would read, to a
                # viewer, as the empty row such a row leaves behind.
                out += b"\x1b[0m\x1b[%d;1H" % (r + 2)
                state = None
            elif last < W and r < self.rows - 1:
                out += b"\x1b[0m\r\n"
                state = None
        out += b"\x1b[0m"
        if sauce_title is not None:
            out += b"\x1a" + sauce(sauce_title, len(out), self.rows, ice)
        return bytes(out)

    def bin(self):
        out = bytearray()
        for row in self.cells:
            for ch, fg, bg in row:
                out += bytes([ch, (fg & 15) | (bg & 15) << 4])
        return bytes(out)


def sauce(title, size, rows, ice):
    record = bytearray(b"SAUCE00")
    record += title.encode("cp437")[:35].ljust(35, b" ")
    record += b"cellshow demo".ljust(20, b" ")
    record += b"".ljust(20, b" ")
    record += b"20240101"
    record += size.to_bytes(4, "little")
    record += bytes([1, 1])  # character data, ANSI
    record += (80).to_bytes(2, "little") + rows.to_bytes(2, "little")
    record += bytes(4)  # TInfo3, TInfo4
    record += bytes([0, 1 if ice else 0])  # no comments; iCE colours
    record += b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return bytes(record)


def save(name, data):
    with open(os.path.join(ART, name), "wb") as f:
        f.write(data)


# --- the pictures ------------------------------------------------------------

BIG = {
    "C": [" ###", "#   ", "#   ", "#   ", " ###"],
    "E": ["####", "#   ", "### ", "#   ", "####"],
    "L": ["#   ", "#   ", "#   ", "#   ", "####"],
    "S": [" ###", "#   ", " ## ", "   #", "### "],
    "H": ["#  #", "#  #", "####", "#  #", "#  #"],
    "O": [" ## ", "#  #", "#  #", "#  #", " ## "],
    "W": ["#   #", "#   #", "# # #", "## ##", "#   #"],
    "D": ["### ", "#  #", "#  #", "#  #", "### "],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    " ": ["  ", "  ", "  ", "  ", "  "],
}


def big_text(canvas, col, row, word, colours):
    x = col
    for i, letter in enumerate(word):
        glyph = BIG[letter]
        fg = colours[i % len(colours)]
        for dy, line in enumerate(glyph):
            for dx, mark in enumerate(line):
                if mark == "#":
                    canvas.put(x + dx, row + dy, FULL, fg)
        x += len(glyph[0]) + 1
    return x


def width_of(word):
    return sum(len(BIG[ch][0]) + 1 for ch in word) - 1


def intro():
    c = Canvas(25, 7, 0)
    shades = [LIGHT, MEDIUM, DARK]
    for r in range(1, 26):
        for col in range(1, W + 1):
            band = (col + r * 2) // 9 % 3
            c.put(col, r, shades[band] if (col * 7 + r * 3) % 11 < 3 else 0x20, 1, 0)
    c.fill(8, 4, 73, 17, 0x20, 15, 1)
    c.box(8, 4, 73, 17, 11, 1)
    c.shadow(8, 4, 73, 17)
    word = "CELLSHOW"
    big_text(c, (W - width_of(word)) // 2 + 1, 6, word, [14, 12, 10, 11, 13, 9, 14, 12])
    c.center(13, "text-mode presentations, in today's terminals", 15, 1)
    c.center(15, "a demo drawn with boxes, blocks and sixteen colours", 7, 1)
    c.center(20, " Enter or Esc: on to the menu ", 0, 11)
    c.center(22, "This screen fades out; the menu fades back in.", 8, 0)
    return c


def menu_background(title, subtitle, accent, bg, hints):
    c = Canvas(25, 7, 0)
    for r in range(1, 26):
        for col in range(1, W + 1):
            c.put(col, r, LIGHT if (r + col) % 2 == 0 else 0x20, bg, 0)
    c.fill(1, 1, W, 1, 0x20, 0, accent)
    c.text(3, 1, "cellshow demo", 0, accent)
    c.text(W - len(title) - 2, 1, title, 0, accent)
    c.fill(22, 5, 59, 20, 0x20, 7, 0)
    c.box(22, 5, 59, 20, accent, 0)
    c.shadow(22, 5, 59, 20)
    c.put(26, 5, LT2, accent, 0)
    c.text(27, 5, " " + subtitle + " ", 15, 0)
    c.put(28 + len(subtitle) + 1, 5, RT2, accent, 0)
    c.fill(1, 25, W, 25, 0x20, 15, 1)
    c.text(2, 25, hints, 15, 1)
    return c


def frame():
    c = Canvas(25, 7, 0)
    c.fill(1, 1, W, 3, 0x20, 15, 1)
    c.box(1, 1, W, 3, 11, 1)
    c.fill(1, 25, W, 25, 0x20, 15, 1)
    c.text(2, 25, "\x18\x19 PgUp PgDn Home End", 14, 1)
    c.text(24, 25, "Enter/Esc back  B/T export", 15, 1)
    return c


def tour():
    lines = [
        (14, "A tour of cellshow"),
        (7, ""),
        (15, "You are reading a page of 60 rows. It scrolled into its window row"),
        (15, "by row when it opened; a key press stops that and hands you the"),
        (15, "controls. The bar at the bottom right shows where you are."),
        (7, ""),
        (11, "Scrolling"),
        (7, "  \x18 \x19        one row up or down"),
        (7, "  PgUp PgDn  a windowful"),
        (7, "  Home End   the first or the last row"),
        (7, "  Enter Esc  back to the menu, with a fade"),
        (7, ""),
        (11, "What the demo shows"),
        (7, "  \x10 a main menu, submenus two levels deep, and Esc to climb back"),
        (7, "  \x10 framed pages with two titles and a position bar"),
        (7, "  \x10 fades when you choose an item and when you leave a page"),
        (7, "  \x10 colour codes in labels and titles: random colours, moves"),
        (7, "  \x10 the four toggles: wrap, idle release, bright backgrounds,"),
        (7, "    and the cursor"),
        (7, "  \x10 a page to export with B (cells) or T (plain text)"),
        (7, ""),
        (11, "Pictures"),
        (7, "  Every picture here was drawn for this demo by a short script,"),
        (7, "  as ANSI art, a raw screen dump or plain text, and packed with"),
        (7, "  'cellshow pack demo/demo.toml -o DEMO.DAT'."),
        (7, ""),
    ]
    c = Canvas(60, 7, 0)
    row = 1
    for fg, text in lines:
        c.text(3, row, text, fg)
        row += 1
    # A ruler of blocks down the rest of the page, to watch the scrolling.
    colours = [9, 10, 11, 12, 13, 14, 15]
    for r in range(row, 61):
        c.text(3, r, "row %2d " % r, 8)
        n = (r * 5) % 60 + 4
        for i in range(n):
            c.put(10 + i, r, [LIGHT, MEDIUM, DARK, FULL][(i + r) % 4], colours[r % len(colours)])
    c.center(60, " the last row ", 0, 14)
    return c


def landscape():
    rng = random.Random(7)
    c = Canvas(21, 7, 1)
    for r in range(1, 9):
        for col in range(1, W + 1):
            if rng.random() < 0.02:
                c.put(col, r, DOT, 15, 1)
    for r in range(2, 7):  # the sun
        for col in range(58, 70):
            if (col - 63.5) ** 2 / 4 + (r - 4) ** 2 <= 6:
                c.put(col, r, FULL, 14, 1)
    peaks = [(12, 7), (30, 5), (47, 8), (66, 6)]
    for col in range(1, W + 1):
        height = max(0, max(p_h * 2 - abs(col - p_c) for p_c, p_h in peaks) // 2)
        top = 16 - height
        for r in range(top, 17):
            snow = r <= top + 1 and height > 5
            c.put(col, r, FULL, 15 if snow else 2, 2)
    for r in range(17, 22):  # the lake, with the sun's reflection
        for col in range(1, W + 1):
            ch = [0x7E, 0x20, 0xF7][(col + r) % 3]
            fg = 14 if 58 <= col <= 69 and (col + r) % 2 == 0 else 11
            c.put(col, r, ch, fg, 1)
    return c


def city():
    rng = random.Random(11)
    c = Canvas(21, 7, 0)
    for r in range(1, 10):
        for col in range(1, W + 1):
            if rng.random() < 0.03:
                c.put(col, r, [DOT, BULLET, STAR][rng.randrange(3)], [7, 15, 8][rng.randrange(3)])
    col = 1
    while col <= W:
        width = rng.randrange(4, 10)
        top = rng.randrange(6, 15)
        shade = rng.choice([8, 1, 5])
        for x in range(col, min(W, col + width - 1) + 1):
            for r in range(top, 22):
                lit = (x - col) % 2 == 1 and (r - top) % 2 == 1 and rng.random() < 0.45
                c.put(x, r, FULL if lit else 0x20, 14 if rng.random() < 0.8 else 11, shade)
            c.put(x, top, LOWER, shade, 0)
        col += width + rng.randrange(0, 2)
    c.fill(1, 21, W, 21, UPPER, 8, 0)
    return c


def stars():
    rng = random.Random(3)
    c = Canvas(21, 7, 0)
    c.center(2, "Blinking stars", 15)
    c.center(3, "The stars below have attribute bit 7 set. With bright backgrounds", 7)
    c.center(4, "off they blink; switch them on in the Settings menu and they glow.", 7)
    for _ in range(90):
        col, r = rng.randrange(1, W + 1), rng.randrange(6, 22)
        c.put(col, r, [STAR, 0x2A, DOT][rng.randrange(3)], [14, 15, 11][rng.randrange(3)], 8 + rng.choice([0, 1, 4]))
    return c


def codes_background():
    c = menu_background("Colour codes", "Colour codes", 13, 5,
                        "Labels here carry |RF |RB |RC and |XY codes: move to see colours change")
    c.text(25, 17, "Each time a label is written,", 7, 0)
    c.text(25, 18, "the random codes pick anew.", 7, 0)
    return c


def export_page():
    lines = []
    lines.append("  A page worth keeping: the code page 437 character set")
    lines.append("")
    lines.append("  Press B to save it as DEMO1.bin (the cells), T as DEMO1.txt (text).")
    lines.append("  Each export takes the next number: DEMO2, DEMO3, ...")
    lines.append("")
    header = "       " + " ".join("%X" % n for n in range(16))
    lines.append(header)
    lines.append("     \u250c" + "\u2500" * 32 + "\u2510")
    for hi in range(16):
        row = []
        for lo in range(16):
            byte = hi * 16 + lo
            ch = bytes([byte]).decode("cp437") if byte >= 0x20 else GLYPHS_LOW[byte]
            if byte in (0x00, 0x20, 0xFF):
                ch = " "
            row.append(ch)
        lines.append("   %X\u00b7\u2502" % hi + " ".join(row) + " \u2502")
    lines.append("     \u2514" + "\u2500" * 32 + "\u2518")
    lines.append("")
    lines.append("  Byte 7Ch, the bar \u2502 of the colour codes, is a character like any")
    lines.append("  other on a page: codes work only in labels, titles and bar pieces.")
    return "\n".join(lines) + "\n"


# The glyphs of bytes 00h-1Fh, which Python's cp437 codec gives as controls.
GLYPHS_LOW = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
              "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def closing():
    c = Canvas(25, 7, 0)
    for r in range(1, 26):
        for col in range(1, W + 1):
            c.put(col, r, [0x20, LIGHT, MEDIUM, DARK][min(3, abs(r - 13) // 3)], 1, 0)
    c.fill(16, 9, 65, 17, 0x20, 15, 0)
    c.box(16, 9, 65, 17, 14, 0)
    c.center(11, "Thank you for watching", 14, 0)
    c.center(13, "Make your own: write a manifest, draw pictures,", 7, 0)
    c.center(14, "then  cellshow pack show.toml -o SHOW.DAT", 15, 0)
    c.center(15, "and   cellshow bind SHOW.DAT -o show", 15, 0)
    return c


def main():
    os.makedirs(ART, exist_ok=True)
    save("intro.ans", intro().ansi("cellshow demo intro", ice=True))
    save("main.ans", menu_background("Main menu", "Main menu", 11, 1,
                                     "\x18\x19 choose   Enter open   Esc leave   B/T export a page").ansi())
    save("gallery.ans", menu_background("Gallery", "Gallery", 10, 2,
                                        "Esc: back to the main menu").ansi("gallery"))
    save("more.ans", menu_background("Gallery \x10 More", "More pictures", 12, 4,
                                     "Two levels down: Esc climbs back one").ansi())
    save("settings.ans", menu_background("Settings", "Settings", 14, 6,
                                         "Enter flips a setting; it lasts until the demo ends").ansi())
    save("codes.ans", codes_background().ansi())
    save("frame.ans", frame().ansi("frame"))
    save("tour.ans", tour().ansi("tour"))
    save("landscape.ans", landscape().ansi())
    save("city.bin", city().bin())
    save("stars.ans", stars().ansi("stars", ice=True))
    save("closing.ans", closing().ansi())
    with open(os.path.join(ART, "charset.txt"), "w", encoding="utf-8") as f:
        f.write(export_page())


if __name__ == "__main__":
    main()
