#!/usr/bin/python3
"""The real-terminal matrix: the real player in the terminals people use,
each under its own X server, driven with real key presses and read back from
screenshots.

  matrix.py --cellshow PATH --out DIR [--jobs N] [--runs RUN,...] [TERMINAL ...]

Per terminal it checks, in one run that plays the matrix's show (show.py):
  picture    the first picture's cells: every swatch in the DAC's colours
             (exactly, or as the 256-colour palette's nearest entries where
             the player draws in those), full blocks solid in their colour,
             the title's vertical line drawn as a line (in xterm-lang-c, a
             terminal that shows no UTF-8, from its line-drawing set)
  stray key  the intro is still up after a while: no key the user did not
             press (a terminal's reply taken for one, say) closed it
  fade       Enter fades the intro out: the window's brightness falls through
             several levels to black, and the menu comes back through several
             levels to the exact colours (not asked of a terminal drawn in its
             own 16 colours, whose palette cannot be set: screen-xterm)
  keys       Alt+Down at the menu is no Esc (rxvt-unicode sends ESC ESC [ B):
             the menu stays up and the player runs on; the keypad's Enter (a
             line feed from some terminals) opens the page as Enter does
  exports    B and T in the menu, T in the page: the files hold the page
  exit       status 0, the line settings as before, and from the prompt's
             row down and beside the picture the terminal's own colours
  palette    the terminal's 16 colours (OSC 4) as they were before, where the
             terminal answers the query
  cursor     the cursor visible at the prompt
and in a second run:
  ctrl-c     Ctrl-C at the intro: status 255, and the same checks as exit,
             palette and cursor, and once the prompt is back the intro kept
             above it in its colours, in the colour mode the terminal's
             direct colour gives (exact colours where it has 24-bit; mlterm's
             rendering of them; the 256-colour palette's nearest in tmux and
             screen; the terminal's own 16 in screen-xterm);
and in another, the same with SIGTERM sent to the player:
  sigterm    status 143, and the same checks;
and in another, in a window just the PC screen's size (80 x 25) and without
the data file:
  report     status 2, and once the shell's prompt is back the report still on
             the screen in its colours (light red and light grey), the prompt
             on the row right below it;
in terminals that grow their window when asked, three runs started in a
60 x 20 window, one for each way out:
  60x20 end  Esc at the menu, which ends on a cleared screen: status 0, the
             window back to 60 x 20, the prompt at the top, nothing below it
  60x20 rep  without the data file: status 2, the report as in report
  60x20 ^C   Ctrl-C at the menu: status 255, and after the prompt the menu
             still as it was, every row whole (not re-wrapped by a window
             that shrank under it);
and one started in the default window one row short of the PC screen:
  80x24 rep  without the data file: grown to 80 x 25 for the report and given
             its size back, the report as in report;
and in another, a second show whose one picture has a blinking star before
blanks on black, and the cursor shown at the top left, on a blank in white:
  blanks     the blanks black (not the grey of SGR 5 drawn as a brighter
             background)
  cur colour the cursor seen in its cell's foreground, white (n/a where it is
             seen in the terminal's own colour: one that reports none,
             which the player leaves alone as it could not give it back);
             in rxvt-unicode and mlterm, whose own cursor is black on black
             cells and whose colour cannot be given back, the cursor the
             player draws: the cell's lower half underlined in white in
             some screenshots and not in others (it blinks), its upper half
             and the rest of the cell in the cell's blue alone (no cursor of
             the terminal's); and after Ctrl-C (there SIGTERM, sent while
             the underline is on, as "^C" would cover the cell), once the
             prompt is back, no underline left on the kept picture and the
             cursor there in the terminal's own colour, where the matrix
             knows it;
and for a terminal whose session runs over the slow link (slow_link.py,
150 ms each way), the first picture must be in exact colours (the time from
the start to it is printed below the table), and:
  far keys   B, T and Esc typed at the menu in one go: both exports written,
             then status 0.
Those runs ask for the text cells (CELLSHOW_TERMINAL=text). In a terminal
that draws the PC's picture (xterm as a VT340, mlterm, kitty; pictures.py),
the player's start-up probe chooses, and instead:
  pixels     the intro's screenshot is `cellshow render` of its picture at
             the scale and cell width the player chose, pixel for pixel
             (each component within 3: sixel's colours are percents)
  gfx fade   Enter: the white swatch falls through several levels to black
             and comes back through several
  gfx blink  the look show's blinking star seen in both phases, each exactly
             as rendered
  gfx end    Esc at the menu: status 0, and none of the picture left
  gfx ^C     Ctrl-C at the intro: status 255, the picture replaced by the
             intro's text in the terminal's cells
  gfx far    over the slow link: the fade out takes within 10% of the time
             the same fade takes in text cells over the same link, in fewer
             steps (the player's frames, from strace).
It prints a table terminal x check, and the colour mode the player chose and
its bytes per fade step (from strace, in the first run). A terminal that does
not start fails; nothing is passed that was not seen.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

from PIL import ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# No bytecode left in the source tree.
sys.dont_write_bytecode = True

import pictures  # noqa: E402
import screen as scr  # noqa: E402
import show  # noqa: E402
import terminals  # noqa: E402

SESSION = os.path.join(HERE, "session.py")
SLOW_LINK = os.path.join(HERE, "slow_link.py")
PYTHON = "/usr/bin/python3"
START_TIMEOUT_S = 40
PICTURE_TIMEOUT_S = 20
STRAY_KEY_WAIT_S = 1.5
FADE_TIMEOUT_S = 20
EXIT_TIMEOUT_S = 15
# "Several levels": distinct twentieths of full brightness seen on the way.
FADE_LEVELS_NEEDED = 3

COLUMNS = ["picture", "stray key", "fade", "keys", "exports", "exit", "palette", "cursor", "ctrl-c",
           "sigterm", "report", "blanks", "cur colour", "60x20 end", "60x20 rep", "60x20 ^C",
           "80x24 rep", "far keys", "pixels", "gfx fade", "gfx blink", "gfx end", "gfx ^C",
           "gfx far"]
# Checked only where the player draws the PC's picture (pictures.py); the
# rest only where it draws text cells.
GRAPHICS_COLUMNS = ["pixels", "gfx fade", "gfx blink", "gfx end", "gfx ^C", "gfx far"]
# The window a run starts in that is too small for the PC screen: the
# player asks it to grow, and the screen must read right after each way out.
SMALL_SIZE = (60, 20)
SMALL_WAYS_OUT = {"60x20 end": "end", "60x20 rep": "report", "60x20 ^C": "ctrl-c"}
# The report's code and the row the prompt takes below it, 1-based.
REPORT_STATUS = 2
REPORT_PROMPT_AT = [2, 3]


class Outcome:
    def __init__(self, status, detail=""):
        self.status = status  # "ok", "FAIL" or "n/a"
        self.detail = detail

    def __str__(self):
        return self.status + (": " + self.detail if self.detail else "")


def ok(detail=""):
    return Outcome("ok", detail)


def fail(detail):
    return Outcome("FAIL", detail)


def not_applicable(detail):
    return Outcome("n/a", detail)


class StartFailure(Exception):
    pass


class XServer:
    """An Xvfb on a display it picks itself."""

    def __init__(self, log):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x640x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=[write_end], stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise StartFailure("Xvfb gave no display")
        self.display = ":" + number.strip().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Session:
    """One terminal running session.py in a run folder, in its own X server."""

    def __init__(self, terminal, run_dir, player_dir, trace,
                 files=(show.DATA_NAME, show.PROGRAM_NAME), size=terminals.SIZE, mode=None):
        self.terminal = terminal
        # CELLSHOW_TERMINAL for the player: the text cells unless the
        # terminal is one the picture is checked in (then its probe decides).
        self.mode = mode or (None if terminal.graphics else "text")
        self.size = size
        self.run_dir = run_dir
        self.log_path = os.path.join(run_dir, "terminal.log")
        self.xserver = None
        self.process = None
        self.window = None
        self.trace = trace
        self.link = None
        self.went_at = None
        shutil.rmtree(run_dir, ignore_errors=True)
        os.makedirs(run_dir)
        for name in files:
            shutil.copy2(os.path.join(player_dir, name), run_dir)
        self.work = os.path.join(run_dir, "work")
        for sub in ("config", "cache", "data", "runtime", "screens"):
            os.makedirs(os.path.join(self.work, sub), mode=0o700)

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("TERM", "COLORTERM", "TMUX", "STY", "WINDOWID", "VTE_VERSION",
                            "KITTY_WINDOW_ID", "TERM_PROGRAM", "LINES", "COLUMNS")}
        env.update({
            "DISPLAY": self.xserver.display,
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_RUNTIME_DIR": os.path.join(self.work, "runtime"),
            "TMUX_TMPDIR": self.work,
            "SCREENDIR": os.path.join(self.work, "screens"),
            "NO_AT_BRIDGE": "1",
            "QT_QPA_PLATFORM": "xcb",
        })
        if self.terminal.software_gl:
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env.update(self.terminal.env)
        env.pop("CELLSHOW_TERMINAL", None)
        if self.mode is not None:
            env["CELLSHOW_TERMINAL"] = self.mode
        return env

    def start(self):
        self.log = open(self.log_path, "ab")
        self.xserver = XServer(self.log)
        inner = [PYTHON, SESSION, self.run_dir]
        if self.trace:
            inner.append("--trace")
        if self.terminal.theme_by_osc:
            inner += ["--theme", terminals.BACKGROUND, terminals.FOREGROUND]
        if self.terminal.link_delay is not None:
            inner = self.start_link(inner)
        self.process = subprocess.Popen(self.terminal.argv(inner, self.work, self.size),
                                        env=self.environment(),
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        start_new_session=True, cwd=self.run_dir)
        deadline = time.monotonic() + START_TIMEOUT_S
        while not os.path.exists(self.path("ready")):
            if self.process.poll() is not None:
                raise StartFailure("exited with status %d; %s" % (self.process.returncode,
                                                                   self.log_tail()))
            if time.monotonic() > deadline:
                raise StartFailure("nothing ran in it within %d s; %s" % (START_TIMEOUT_S,
                                                                           self.log_tail()))
            time.sleep(0.05)
        self.window = self.find_window()
        self.xdotool("windowfocus", self.window)
        time.sleep(0.3)
        before = scr.grab(self.xserver.display)
        before.save(self.path("before.png"))
        self.default_background = scr.most_common_colour(before.crop(self.window_box()))
        open(self.path("go"), "w").close()
        self.went_at = time.monotonic()

    def start_link(self, inner):
        """Starts the far end of the slow link running `inner`; what the
        terminal runs instead, the near end."""
        port_file = self.path("link-port")
        self.link = subprocess.Popen(
            [PYTHON, SLOW_LINK, "serve", port_file, str(self.terminal.link_delay), "--"] + inner,
            env=self.environment(), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            start_new_session=True, cwd=self.run_dir)
        deadline = time.monotonic() + START_TIMEOUT_S
        while not os.path.exists(port_file):
            if self.link.poll() is not None or time.monotonic() > deadline:
                raise StartFailure("the slow link did not start; %s" % self.log_tail())
            time.sleep(0.05)
        with open(port_file) as f:
            return [PYTHON, SLOW_LINK, "connect", f.read().strip()]

    def log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                lines = f.read().decode("utf-8", "replace").strip().splitlines()
            return " / ".join(lines[-3:]) or "no output"
        except OSError:
            return "no log"

    def path(self, name):
        return os.path.join(self.run_dir, name)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.environment(),
                              capture_output=True, text=True, timeout=10).stdout

    def find_window(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--maxdepth", "1", "--name", "")
            windows = [w for w in found.split() if w.isdigit()]
            if windows:
                return windows[-1]
            time.sleep(0.1)
        raise StartFailure("no window appeared")

    def window_box(self):
        shell = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        x, y = int(values.get("X", 0)), int(values.get("Y", 0))
        return (x, y, x + int(values.get("WIDTH", 1)), y + int(values.get("HEIGHT", 1)))

    def key(self, name):
        self.xdotool("windowfocus", self.window)
        self.xdotool("key", "--clearmodifiers", name)

    def grab(self):
        return scr.grab(self.xserver.display)

    def result(self, timeout_s):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if os.path.exists(self.path("result.json")):
                with open(self.path("result.json")) as f:
                    return json.load(f)
            time.sleep(0.05)
        return None

    def stop(self):
        open(self.path("quit"), "w").close()
        if self.terminal.multiplexer == "tmux":
            subprocess.run(["tmux", "-L", "matrix", "kill-server"], env=self.environment(),
                           capture_output=True, timeout=10)
        elif self.terminal.multiplexer == "screen":
            subprocess.run(["screen", "-S", "matrix", "-X", "quit"], env=self.environment(),
                           capture_output=True, timeout=10)
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()
        if self.link is not None and self.link.poll() is None:
            try:
                os.killpg(self.link.pid, signal.SIGTERM)
                self.link.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                self.link.kill()
                self.link.wait()
        if self.xserver is not None:
            self.xserver.stop()
        if getattr(self, "log", None):
            self.log.close()


# ---------------------------------------------------------------- pictures

class Seen:
    def __init__(self, image, grid, mode):
        self.image = image
        self.grid = grid
        self.mode = mode
        self.at = None  # when it was first seen (time.monotonic())


def find_picture(image, marker, modes=scr.DRAWN_MODES):
    """The picture with `marker` on screen, in the colour mode of `modes` that
    explains most of its swatches; None when it is not there."""
    found = []
    for mode in modes:
        grid = scr.find_grid(image, mode)
        if grid is None:
            continue
        first, last = show.MARKER_COLUMNS
        if scr.region_matches(image, grid, first, show.MARKER_ROW, last - first + 1, 1,
                              scr.MODES[mode][marker]):
            seen = Seen(image, grid, mode)
            found.append((len(swatch_faults(seen)), len(found), seen))
    return min(found)[2] if found else None


def wait_for_picture(session, markers, timeout_s):
    """The first picture on screen with one of `markers`, or None."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        image = session.grab()
        seen_at = time.monotonic()
        for marker in markers:
            if find_picture(image, marker, session.terminal.modes) is not None:
                # Seen twice, so that a picture still being drawn, or one
                # that is going away, is not judged.
                time.sleep(0.15)
                again = find_picture(session.grab(), marker, session.terminal.modes)
                if again is not None:
                    again.at = seen_at
                    return again
        time.sleep(0.05)
    return None


def wait_for_first_picture(session):
    """The intro, or the menu when the intro closed before it was seen."""
    return wait_for_picture(session, (show.INTRO_MARKER, show.MENU_MARKER), PICTURE_TIMEOUT_S)


def swatch_faults(seen):
    """The swatches that do not show their colour, one line per row kind. A
    block on another background may go out as its glyph on that background
    where that takes fewer bytes, so lines of that background may show in
    the gaps of the terminal's glyph: of no other colour, though."""
    faults = []
    rows = {"blank": show.BLANK_ROWS, "block": show.BLOCK_ROWS,
            "block on another background": show.BLOCK_ON_OTHER_ROWS}
    colours = scr.MODES[seen.mode]
    for kind, (top, bottom) in rows.items():
        wrong = []
        for colour in range(16):
            box = seen.grid.box(1 + colour * show.SWATCH_WIDTH, top, show.SWATCH_WIDTH,
                                bottom - top + 1)
            swatch = seen.image.crop(box)
            share = scr.share_of(swatch, colours[colour])
            if kind == "block on another background" and share >= 0.7:
                share = scr.share_between(swatch, colours[colour],
                                          colours[show.other_background(colour)])
            if share < 0.998:
                wrong.append("%d (%.1f%% right)" % (colour, 100 * share))
        if wrong:
            faults.append("%s swatches %s" % (kind, ", ".join(wrong)))
    return faults


def box_line_drawn(seen):
    """The title's vertical line (code page 437 B3h) drawn as a line: its
    white reaches the top and the bottom quarter of the cell, as no letter
    (the "â" of UTF-8 shown byte by byte, say) does."""
    left, top, right, bottom = seen.grid.box(*show.TITLE_LINE_CELL)
    quarter = (bottom - top) // 4

    def lit(box):
        # Most rows of the part cross the line: one pixel wide, smoothed, so
        # light rather than exactly white (in mlterm half as bright), and
        # fainter in its last row.
        part = seen.image.crop(box).convert("L")
        width = part.size[0]
        values = list(part.getdata())
        rows = [values[y * width:(y + 1) * width] for y in range(part.size[1])]
        return sum(1 for row in rows if max(row) > 100) * 2 >= len(rows)

    return lit((left, top, right, top + quarter)) and lit((left, bottom - quarter, right, bottom))


def check_picture(seen):
    faults = swatch_faults(seen)
    if not box_line_drawn(seen):
        faults.append("the title's vertical line is not drawn as a line")
    if faults:
        return fail("; ".join(faults))
    return ok("48 swatches in %s colours, the title's line, %s" % (seen.mode,
                                                                   seen.grid.describe()))


def white_swatch_box(grid):
    left, top, right, bottom = grid.box(1 + 15 * show.SWATCH_WIDTH, show.BLANK_ROWS[0],
                                        show.SWATCH_WIDTH, 2)
    return (left + 2, top + 2, right - 2, bottom - 2)


# ---------------------------------------------------------------- the fade

def record_fade(session, seen):
    """Brightness of the white swatch from Enter until the menu is back at full
    brightness (or the time is up): [(seconds, brightness)], and the menu."""
    box = white_swatch_box(seen.grid)
    full = scr.brightness(seen.image, box)
    samples = []
    started = time.monotonic()
    went_dark = False
    previous = None
    # Screenshots kept on the way down, for a person to look at.
    keep = [(2 / 3, "fade-two-thirds.png"), (1 / 3, "fade-one-third.png")]
    session.key("Return")
    while time.monotonic() - started < FADE_TIMEOUT_S:
        image = session.grab()
        level = scr.brightness(image, box)
        samples.append((time.monotonic() - started, level))
        if keep and not went_dark and level < keep[0][0] * full:
            image.save(session.path(keep.pop(0)[1]))
        went_dark = went_dark or level < 0.05 * full
        if went_dark and level >= full - 2:
            # Bright again; judged once the fade has ended and nothing moves.
            if previous is not None and image.tobytes() == previous.tobytes():
                menu = find_picture(image, show.MENU_MARKER, session.terminal.modes)
                if menu is not None:
                    return samples, full, menu
            previous = image
            time.sleep(0.25)
            continue
        time.sleep(0.01)
    return samples, full, None


def levels_between(values, full):
    return {round(20 * v / full) for v in values if 0.08 * full < v < 0.92 * full}


def check_fade(samples, full, menu):
    if not samples:
        return fail("no screenshot")
    values = [v for _, v in samples]
    darkest = min(range(len(values)), key=lambda i: values[i])
    down = levels_between(values[:darkest], full)
    up = levels_between(values[darkest:], full)
    detail = "down through %d levels, up through %d, darkest %.0f of %.0f, %d shots in %.1f s" % (
        len(down), len(up), values[darkest], full, len(values), samples[-1][0])
    if values[darkest] > 0.05 * full:
        return fail("never black: " + detail)
    if len(down) < FADE_LEVELS_NEEDED or len(up) < FADE_LEVELS_NEEDED:
        return fail("jumps instead of fading: " + detail)
    if menu is None:
        return fail("the menu never came back at full brightness: " + detail)
    faults = swatch_faults(menu)
    if faults:
        return fail("the menu's colours after the fade: " + "; ".join(faults))
    return ok(detail)


def save_fade_strip(samples, path):
    with open(path, "w") as f:
        for t, v in samples:
            f.write("%.3f %.1f\n" % (t, v))


# ---------------------------------------------------------------- exports

def wait_for_file(path, want, timeout_s=5):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                got = f.read()
            if got == want:
                return None
        time.sleep(0.05)
    if not os.path.exists(path):
        return "%s was not written" % os.path.basename(path)
    return "%s holds %d bytes that are not the page's %d" % (os.path.basename(path),
                                                             os.path.getsize(path), len(want))


def page_shown(session, grid, timeout_s=5):
    """The page (light text on black) in place of the menu."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        image = session.grab()
        if scr.region_matches(image, grid, 60, 1, 20, 3, (0, 0, 0)):
            return True
        time.sleep(0.05)
    return False


def check_keys(session, menu):
    session.key("alt+Down")
    time.sleep(0.5)
    if os.path.exists(session.path("result.json")):
        return fail("Alt+Down at the menu ended the show")
    if find_picture(session.grab(), show.MENU_MARKER, session.terminal.modes) is None:
        return fail("Alt+Down at the menu left the menu")
    session.key("KP_Enter")
    if not page_shown(session, menu.grid):
        return fail("the keypad's Enter did not open the page")
    session.key("Escape")
    if wait_for_picture(session, (show.MENU_MARKER,), 5) is None:
        return fail("Esc did not go back to the menu from the page")
    return ok("Alt+Down kept the menu; keypad Enter opened the page")


def check_exports(session, menu):
    page = show.page()
    binary, text = page.data(), show.exported_text(page)
    faults = []
    session.key("b")
    session.key("t")
    for name, want in (("MATRIX1.bin", binary), ("MATRIX2.txt", text)):
        fault = wait_for_file(session.path(name), want)
        if fault:
            faults.append(fault)
    session.key("Return")
    if not page_shown(session, menu.grid):
        faults.append("Enter did not open the page")
    else:
        session.key("t")
        fault = wait_for_file(session.path("MATRIX3.txt"), text)
        if fault:
            faults.append(fault)
        session.key("Escape")
        if wait_for_picture(session, (show.MENU_MARKER,), 5) is None:
            faults.append("Esc did not go back to the menu")
    return fail("; ".join(faults)) if faults else ok("3 files")


# ---------------------------------------------------------------- after the end

def check_end_colours(image, grid, background, cursor):
    """From the prompt's row down, and beside the picture, the terminal's own
    background; the prompt itself on it."""
    row, column = cursor
    faults = []
    width, height = terminals.COLUMNS, terminals.ROWS

    def default_share(box):
        return scr.share_of(image.crop(box), background)

    if row < height:
        below = grid.box(1, row + 1, width, height - row)
        if default_share(below) < 0.995:
            faults.append("rows %d-%d are not in the terminal's background (%.0f%%)" % (
                row + 1, height, 100 * default_share(below)))
    if column < width:
        rest = grid.box(column + 1, row, width - column, 1)
        if default_share(rest) < 0.995:
            faults.append("the prompt's row is not in the terminal's background")
    if column > 1:
        prompt = grid.box(1, row, column - 1, 1)
        if default_share(prompt) < 0.5:
            faults.append("the prompt is not on the terminal's background")
    if row > 1:
        beside = grid.box(show.COLUMNS + 1, 1, width - show.COLUMNS, row - 1)
        if default_share(beside) < 0.995:
            faults.append("beside the picture is not in the terminal's background")
    return faults


def cursor_seen(session, grid, background, cursor):
    box = grid.box(cursor[1], cursor[0])
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline:
        if scr.share_of(session.grab().crop(box), background) < 0.8:
            return True
        time.sleep(0.1)
    return False


def check_end(session, grid, result, want_status):
    """exit, palette and cursor outcomes after the player ended."""
    if result is None:
        return {"exit": fail("the player did not end within %d s" % EXIT_TIMEOUT_S)}
    outcomes = {}
    faults = []
    if result["status"] != want_status:
        faults.append("status %d, not %d" % (result["status"], want_status))
    if result["stty_after"] != result["stty_before"]:
        faults.append("line settings changed")
    cursor = result.get("cursor")
    time.sleep(0.3)
    image = session.grab()
    image.save(session.path("after.png"))
    if cursor is None:
        faults.append("no cursor position reply")
    else:
        faults += check_end_colours(image, grid, session.default_background, cursor)
    outcomes["exit"] = fail("; ".join(faults)) if faults else ok("status %d" % want_status)

    before, after = result["palette_before"], result["palette_after"]
    if all(c is None for c in before):
        outcomes["palette"] = not_applicable("no reply to OSC 4")
    elif before == after:
        outcomes["palette"] = ok("16 colours as before")
    else:
        changed = [str(n) for n in range(16) if before[n] != after[n]]
        outcomes["palette"] = fail("entries %s: %s" % (
            ", ".join(changed), ", ".join("%s->%s" % (before[int(n)], after[int(n)])
                                          for n in changed[:3])))
    if cursor is None:
        outcomes["cursor"] = fail("no cursor position reply")
    elif cursor_seen(session, grid, session.default_background, cursor):
        outcomes["cursor"] = ok("at row %d, column %d" % tuple(cursor))
    else:
        outcomes["cursor"] = fail("not seen at row %d, column %d" % tuple(cursor))
    return outcomes


# ---------------------------------------------------------------- strace

CALL_LINE = re.compile(r'^\d+\s+([\d.]+)\s+(read|write)\((\d+), "((?:\\x[0-9a-f]{2})*)"')
# What a call returned: the bytes it took, or -1 (a write to a full
# terminal, tried again when there is room).
CALL_RESULT = re.compile(r"\) = (-?\d+)")


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def is_reply(data):
    """Whether a read holds the terminal's start-up replies: a palette entry or
    a private CSI reply at its start. (A file the player reads, its terminfo
    entry say, may hold "ESC [ ?" too, but not at its start; a terminal's
    replies may come in several reads, the first of them all palette
    entries.)"""
    return data.startswith(b"\x1b]4;") or data.startswith(b"\x1b[?") or (
        data.startswith(b"\x1b") and b"\x1b[?" in data)


def fade_writes(trace_path):
    """The player's writes to the terminal between Enter on the intro and the
    menu's first picture: the steps of the fade out. The terminal's
    descriptors are told by what goes through them: the input is where the
    start-up replies came in, the output is where most bytes went."""
    calls = []
    with open(trace_path, errors="replace") as f:
        for line in f:
            match = CALL_LINE.match(line)
            if match:
                calls.append((match.group(2), int(match.group(3)), unhex(match.group(4))))
    replies = [fd for kind, fd, data in calls if kind == "read" and is_reply(data)]
    if not replies:
        return []
    written = {}
    for kind, fd, data in calls:
        if kind == "write":
            written[fd] = written.get(fd, 0) + len(data)
    output = max(written, key=written.get) if written else None
    writes = []
    entered = False
    for kind, fd, data in calls:
        if kind == "read" and fd == replies[0] and b"\r" in data:
            entered = True
        elif kind == "write" and fd == output and entered:
            writes.append(data)
    return writes


def colour_mode_of(data):
    if b"\x1b]4;" in data:
        return "palette"
    if re.search(rb"[34]8;2;", data):
        return "24-bit"
    if re.search(rb"[34]8;5;", data):
        return "256"
    return "?"


def fade_steps(writes):
    """The writes of the two fades: after Enter up to the menu's picture (its
    title holds "menu"), and from there up to the menu's labels."""
    def first_with(text, start):
        return next((i for i in range(start, len(writes)) if text in writes[i]), len(writes))
    menu = first_with(b"menu", 0)
    labels = first_with(b"Page of known text", menu + 1)
    return writes[:menu] + writes[menu + 1:labels]


def fade_bytes(session):
    path = session.path("trace.log")
    if not os.path.exists(path):
        return "?", None
    steps = fade_steps(fade_writes(path))
    if len(steps) < 10:
        return "?", None
    modes = {colour_mode_of(w) for w in steps} - {"?"}
    mode = "/".join(sorted(modes)) or "?"
    return mode, int(statistics.median(len(w) for w in steps))


# ---------------------------------------------------------------- runs

def main_run(terminal, run_dir, player_dir):
    outcomes = {}
    extra = {}
    session = Session(terminal, run_dir, player_dir, trace=True)
    try:
        session.start()
        first = wait_for_first_picture(session)
        if first is None:
            session.grab().save(session.path("no-picture.png"))
            outcomes["picture"] = fail("no picture within %d s" % PICTURE_TIMEOUT_S)
            return outcomes, extra
        first.image.save(session.path("first.png"))
        outcomes["picture"] = check_picture(first)
        if terminal.link_delay is not None:
            # A distant terminal's answers come late: they must still be
            # waited for, or the whole run is drawn in approximations.
            if first.mode != "exact":
                outcomes["picture"] = fail("over the slow link in %s colours, not exact" %
                                           first.mode)
            else:
                extra["first exact"] = first.at - session.went_at
        grid = first.grid
        menu = None
        if find_picture(first.image, show.INTRO_MARKER, terminal.modes) is None:
            outcomes["stray key"] = fail("the intro closed by itself: the menu came first")
            outcomes["fade"] = fail("not reached: the intro closed by itself")
            menu = first
        else:
            time.sleep(STRAY_KEY_WAIT_S)
            later = session.grab()
            if find_picture(later, show.INTRO_MARKER, terminal.modes) is None:
                later.save(session.path("stray-key.png"))
                outcomes["stray key"] = fail("the intro went away with no key pressed")
                outcomes["fade"] = fail("not reached: the intro closed by itself")
            elif "exact" not in terminal.modes and "256" not in terminal.modes:
                # The terminal's own colours, which the player cannot set:
                # the picture changes at the end of a fade, all at once.
                outcomes["stray key"] = ok("intro up after %.1f s" % STRAY_KEY_WAIT_S)
                outcomes["fade"] = not_applicable("in the terminal's own colours")
                session.key("Return")
            else:
                outcomes["stray key"] = ok("intro up after %.1f s" % STRAY_KEY_WAIT_S)
                samples, full, menu = record_fade(session, first)
                save_fade_strip(samples, session.path("fade.txt"))
                outcomes["fade"] = check_fade(samples, full, menu)
        if menu is None:
            menu = wait_for_picture(session, (show.MENU_MARKER,), 10)
        if menu is None:
            outcomes["exports"] = fail("no menu")
            return outcomes, extra
        menu.image.save(session.path("menu.png"))
        outcomes["keys"] = check_keys(session, menu)
        outcomes["exports"] = check_exports(session, menu)
        session.key("Escape")
        outcomes.update(check_end(session, grid, session.result(EXIT_TIMEOUT_S), 0))
    except StartFailure as e:
        outcomes["picture"] = fail("did not start: %s" % e)
    finally:
        session.stop()
        extra["mode"], extra["bytes"] = fade_bytes(session)
    return outcomes, extra


def wait_for_player_pid(session, timeout_s=5):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        try:
            with open(session.path("player.pid")) as f:
                return int(f.read())
        except (OSError, ValueError):
            time.sleep(0.05)
    return None


def stop_run(terminal, run_dir, player_dir, how):
    """Ctrl-C pressed, or SIGTERM sent, at the intro: the player ends with
    255 or 143, gives everything back, and the last picture stays above the
    prompt in the colours it was drawn in (the mode is told)."""
    session = Session(terminal, run_dir, player_dir, trace=False)
    try:
        session.start()
        intro = wait_for_picture(session, (show.INTRO_MARKER,), PICTURE_TIMEOUT_S)
        if intro is None:
            return fail("no intro within %d s" % PICTURE_TIMEOUT_S)
        if how == "sigterm":
            pid = wait_for_player_pid(session)
            if pid is None:
                return fail("no player.pid")
            os.kill(pid, signal.SIGTERM)
            want_status = 128 + signal.SIGTERM
        else:
            session.key("ctrl+c")
            want_status = 255
        outcomes = check_end(session, intro.grid, session.result(EXIT_TIMEOUT_S), want_status)
        faults = ["%s: %s" % (k, v.detail) for k, v in outcomes.items() if v.status == "FAIL"]
        # The last picture stays above the prompt, in its colours: in the
        # terminal's direct colour, as the palette is its own again.
        after = session.grab()
        modes = tuple(dict.fromkeys(terminal.modes + (terminal.kept_mode,)))
        kept = find_picture(after, show.INTRO_MARKER, modes)
        if kept is None or kept.grid.describe() != intro.grid.describe():
            faults.append("the last picture did not stay")
        elif swatch_faults(kept):
            faults.append("the last picture is not in its colours: " +
                          "; ".join(swatch_faults(kept)))
        elif kept.mode != terminal.kept_mode:
            faults.append("the last picture kept in %s colours, not %s" % (kept.mode,
                                                                         terminal.kept_mode))
        if faults:
            return fail("; ".join(faults))
        return ok("status %d, all given back, the picture kept in %s colours" % (want_status,
                                                                                 kept.mode))
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


def cursor_colour_seen(session, grid, rgb, timeout_s=2.5):
    """Some of the cursor's cell in `rgb` in one of the shots taken (a
    blinking cursor is off in some)."""
    box = grid.box(*show.CURSOR_CELL)
    deadline = time.monotonic() + timeout_s
    best = 0.0
    while time.monotonic() < deadline:
        best = max(best, scr.share_of(session.grab().crop(box), rgb))
        if best >= 0.05:
            break
        time.sleep(0.1)
    return best


def own_cursor_fault(session, grid, cursor):
    """Once the shell's prompt is back, the cursor drawn in the terminal's
    own colour, where the matrix knows it: what is wrong, or None."""
    want = session.terminal.cursor_rgb
    if want is None:
        return None
    if cursor is None:
        return "no cursor position reply"
    box = grid.box(cursor[1], cursor[0])
    deadline = time.monotonic() + 2.5
    best = 0.0
    while time.monotonic() < deadline and best < 0.05:
        best = max(best, scr.share_of(session.grab().crop(box), want))
        time.sleep(0.1)
    if best < 0.05:
        return "at the prompt the cursor is not in the terminal's own %s" % (want,)
    return None


def drawn_cursor_outcome(session, grid, colours, timeout_s=2.5):
    """The cursor the player draws: in the on phase the lower half of its
    cell underlined in the cell's foreground, in the off phase none; the
    upper half always the cell's background alone, as the terminal's own
    cursor stays hidden and the cell is a blank."""
    box = grid.box(*show.CURSOR_CELL)
    fg = colours[show.CURSOR_COLOUR]
    bg = colours[show.BACKDROP_COLOUR]
    on = off = 0
    faults = []
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline and not (on >= 2 and off >= 2):
        cell = session.grab().crop(box)
        width, height = cell.size
        upper = cell.crop((0, 0, width, height // 2))
        lower = cell.crop((0, height // 2, width, height))
        if scr.share_between(upper, bg, bg) < 0.98 and not faults:
            faults.append("the upper half of the cell not all the cell's %s: %s" % (
                bg, sorted(upper.getcolors(1 << 16))[-3:]))
            session.grab().save(session.path("drawn-cursor-fault.png"))
        underline = scr.share_of(lower, fg)
        rest = scr.share_between(lower, fg, bg)
        if rest < 0.98 and len(faults) < 2:
            faults.append("the lower half holds colours other than %s and %s: %s" % (
                fg, bg, sorted(lower.getcolors(1 << 16))[-3:]))
        if underline >= 0.04:
            on += 1
            if on == 1:
                session.grab().save(session.path("drawn-cursor-on.png"))
        elif underline == 0.0:
            off += 1
        time.sleep(0.03)
    if not on:
        faults.append("no underline in %s seen in %.1f s" % (fg, timeout_s))
    if not off:
        faults.append("the underline never went off in %.1f s (no blink)" % timeout_s)
    if faults:
        return fail("; ".join(faults))
    return ok("drawn: underlined in %s in %d shots, not in %d (it blinks), no cursor of the "
              "terminal's" % (fg, on, off))


def wait_for_underline(session, grid, colours, timeout_s=1.0):
    """Until a screenshot shows the drawn cursor's underline (its on phase)."""
    box = grid.box(*show.CURSOR_CELL)
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        cell = session.grab().crop(box)
        width, height = cell.size
        if scr.share_of(cell.crop((0, height // 2, width, height)),
                        colours[show.CURSOR_COLOUR]) >= 0.04:
            return True
    return False


def underline_left(image, grid, colours):
    """Whether the cursor's cell of the kept picture still shows the drawn
    cursor's underline (its foreground in the lower half, on a blank)."""
    cell = image.crop(grid.box(*show.CURSOR_CELL))
    width, height = cell.size
    return scr.share_of(cell.crop((0, height // 2, width, height)),
                        colours[show.CURSOR_COLOUR]) >= 0.02


def look_run(terminal, run_dir, player_dir):
    """The look show: a picture with a blinking star before blanks on black,
    the cursor shown on a blank whose foreground is white: the blanks black
    (a terminal that shows SGR 5 as a brighter background would show them
    grey), the cursor drawn in white. Outcomes "blanks" and "cur colour"."""
    session = Session(terminal, run_dir, player_dir, trace=False,
                      files=(show.LOOK_DATA_NAME, show.LOOK_PROGRAM_NAME))
    with open(session.path("command.json"), "w") as f:
        json.dump(["./" + show.LOOK_PROGRAM_NAME], f)
    outcomes = {}
    try:
        session.start()
        seen = None
        deadline = time.monotonic() + PICTURE_TIMEOUT_S
        while seen is None and time.monotonic() < deadline:
            image = session.grab()
            for mode in terminal.modes:
                grid = scr.find_grid(image, mode)
                if grid is not None:
                    seen = Seen(image, grid, mode)
                    break
            time.sleep(0.1)
        if seen is None:
            session.grab().save(session.path("no-picture.png"))
            return {"blanks": fail("no picture within %d s" % PICTURE_TIMEOUT_S)}
        time.sleep(0.3)
        image = session.grab()
        image.save(session.path("look.png"))
        colours = scr.MODES[seen.mode]
        first, last = show.BLANKS_AFTER_BLINK
        blanks = image.crop(seen.grid.box(first, show.BLINK_ROW, last - first + 1, 1))
        black = scr.share_of(blanks, colours[0])
        if black >= 0.998:
            outcomes["blanks"] = ok("the blanks after a blinking star black")
        else:
            outcomes["blanks"] = fail("the blanks after a blinking star %.1f%% black, most "
                                      "common %s" % (100 * black, scr.most_common_colour(blanks)))
        want = colours[show.CURSOR_COLOUR]
        share = 0.0 if terminal.drawn_cursor else cursor_colour_seen(session, seen.grid, want)
        if terminal.drawn_cursor:
            outcomes["cur colour"] = drawn_cursor_outcome(session, seen.grid, colours)
        elif share >= 0.05:
            outcomes["cur colour"] = ok("%.0f%% of its cell in %s" % (100 * share, want))
        else:
            # A terminal that reports no cursor colour keeps its own (the
            # player could not give it back): seen in that, it is not judged;
            # not seen at all, it fails.
            backdrop = colours[show.BACKDROP_COLOUR]
            box = seen.grid.box(*show.CURSOR_CELL)
            found = None
            deadline = time.monotonic() + 2.5
            while found is None and time.monotonic() < deadline:
                cell = session.grab().crop(box)
                if scr.share_of(cell, backdrop) < 0.95:
                    found = sorted(cell.getcolors(1 << 16))[-2:]
                time.sleep(0.1)
            if found is not None:
                outcomes["cur colour"] = not_applicable(
                    "seen in the terminal's own colour (left alone: the terminal reports "
                    "none to give back), not %s; the cell's colours: %s" % (want, found))
            else:
                outcomes["cur colour"] = fail("not seen at all in 2.5 s: the cell all backdrop")
        # Where the player draws the cursor, SIGTERM, sent while the underline
        # is on: Ctrl-C's "^C" would be written over the cursor's cell.
        how = "SIGTERM" if terminal.drawn_cursor else "Ctrl-C"
        want_status = 128 + signal.SIGTERM if terminal.drawn_cursor else 255
        if terminal.drawn_cursor:
            pid = wait_for_player_pid(session)
            wait_for_underline(session, seen.grid, colours)
            if pid is not None:
                os.kill(pid, signal.SIGTERM)
        else:
            session.key("ctrl+c")
        result = session.result(EXIT_TIMEOUT_S)
        if result is None or result["status"] != want_status:
            outcomes["blanks"] = fail("the player did not end with status %d after %s: %s" % (
                want_status, how, result and result["status"]))
        elif outcomes["cur colour"].status != "FAIL":
            fault = None
            if terminal.drawn_cursor:
                # The kept picture, in the mode the terminal keeps it in.
                kept = session.grab()
                kept.save(session.path("after-sigterm.png"))
                if underline_left(kept, seen.grid, scr.MODES[terminal.kept_mode]):
                    fault = "the cursor's underline left on the kept picture after SIGTERM"
                elif outcomes["cur colour"].status == "ok":
                    outcomes["cur colour"].detail += "; none left after SIGTERM"

            fault = fault or own_cursor_fault(session, seen.grid, result.get("cursor"))
            if fault:
                outcomes["cur colour"] = fail(fault + "; during the run: " +
                                              str(outcomes["cur colour"]))
            elif terminal.cursor_rgb is not None:
                outcomes["cur colour"].detail += "; at the prompt its own %s again" % (
                    terminal.cursor_rgb,)
        return outcomes
    except StartFailure as e:
        return {"blanks": fail("did not start: %s" % e)}
    finally:
        session.stop()


def report_faults(image, cursor, modes):
    """What is wrong with the window after a report: the report's colours
    (its brackets and dash light red, its words light grey, in either colour
    mode) gone, or not on one line above the prompt's row, or the prompt (as
    the terminal tells its cursor) not on the row right below the report."""
    faults = []
    found = None
    for mode in modes:
        red = scr.mask_of(image, scr.MODES[mode][12]).getbbox()
        grey = scr.mask_of(image, scr.MODES[mode][7]).getbbox()
        if red is not None and grey is not None:
            found = (red, grey)
            break
    if found is None:
        faults.append("the report is not on the screen")
    else:
        red, grey = found
        if red[0] >= grey[0] or red[1] >= grey[3] or grey[1] >= red[3]:
            faults.append("the report's colours are not one line, \"(\" first")
        # The window is the PC screen's 25 rows high: the report stands in
        # the rows above the prompt's.
        above_prompt = image.size[1] * (REPORT_PROMPT_AT[0] - 1) / show.ROWS
        if max(red[3], grey[3]) > above_prompt + 2:
            faults.append("the report is not above the prompt's row")
    if cursor != REPORT_PROMPT_AT:
        faults.append("the prompt's cursor at %s, not %s" % (cursor, REPORT_PROMPT_AT))
    return faults


def report_run(terminal, run_dir, player_dir):
    session = Session(terminal, run_dir, player_dir, trace=False, files=(show.PROGRAM_NAME,),
                      size=(show.COLUMNS, show.ROWS))
    try:
        session.start()
        result = session.result(EXIT_TIMEOUT_S)
        if result is None:
            return fail("the player did not end within %d s" % EXIT_TIMEOUT_S)
        faults = []
        if result["status"] != REPORT_STATUS:
            faults.append("status %d, not %d" % (result["status"], REPORT_STATUS))
        if result["stty_after"] != result["stty_before"]:
            faults.append("line settings changed")
        time.sleep(0.3)
        image = session.grab().crop(session.window_box())
        image.save(session.path("after.png"))
        faults += report_faults(image, result.get("cursor"), terminal.modes)
        return fail("; ".join(faults)) if faults else ok("kept above the prompt at row %d" %
                                                          REPORT_PROMPT_AT[0])
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


# ---------------------------------------------------------------- a window that grew

def kept_picture_faults(image, seen, cursor):
    """What is wrong with the last picture, `seen` while the player ran, on
    the screen the shell has back: its rows must stand as they were, where
    the prompt's line feed scrolled them (the picture's last row is right
    above the prompt's), every swatch and the marker in their colours."""
    if cursor is None:
        return ["no cursor position reply"]
    grid = seen.grid
    shift = show.ROWS - (cursor[0] - 1)
    moved = scr.Grid(grid.left, grid.top - shift * grid.cell_height, grid.cell_width,
                     grid.cell_height)
    if moved.top + (show.BLANK_ROWS[0] - 1) * grid.cell_height < 0:
        return ["the picture scrolled off: the prompt is at row %d" % cursor[0]]
    first, last = show.MARKER_COLUMNS
    marker = show.MENU_MARKER if find_picture(seen.image, show.MENU_MARKER) else show.INTRO_MARKER

    def faults_in(mode):
        faults = swatch_faults(Seen(image, moved, mode))
        if not scr.region_matches(image, moved, first, show.MARKER_ROW, last - first + 1, 1,
                                  scr.MODES[mode][marker]):
            faults.append("the marker is not where it was")
        return faults

    # Where the terminal's palette was drawn with, the last picture is drawn
    # again in direct colours as the palette is given back: either is right.
    faults = min((faults_in(mode) for mode in scr.MODES), key=len)
    return ["the last picture is not as it was: " + "; ".join(faults)] if faults else []


def cleared_faults(image, grid, background, result):
    """Esc at the show's menu ends on a cleared screen: what is wrong with
    the window after it. The prompt at the top of an empty window, which is
    back to its own size (nothing was left to re-wrap). The cells are where
    they were in the grown window (a scroll bar beside them is not theirs)."""
    faults = []
    if result.get("cursor") != [1, 3]:
        faults.append("the prompt's cursor at %s, not [1, 3]" % result.get("cursor"))
    below = image.crop(grid.box(1, 2, SMALL_SIZE[0], SMALL_SIZE[1] - 1))
    if scr.share_of(below, background) < 0.995:
        faults.append("below the prompt is not the terminal's background (%.0f%%)" % (
            100 * scr.share_of(below, background)))
    if result.get("size_after") != list(SMALL_SIZE):
        faults.append("the window is %s, not its own %dx%d again" % (
            result.get("size_after"), SMALL_SIZE[0], SMALL_SIZE[1]))
    return faults


def small_run(terminal, run_dir, player_dir, way_out, size=SMALL_SIZE):
    """A run started in a 60 x 20 window (or `size`) that the player grows,
    ended by `way_out`: "end" (Esc at the menu), "report" (no data file) or
    "ctrl-c" (at the menu). Once the shell's prompt is back the screen must
    read right: the last picture or the report as it was, not re-wrapped."""
    files = (show.PROGRAM_NAME,) if way_out == "report" else (show.DATA_NAME, show.PROGRAM_NAME)
    session = Session(terminal, run_dir, player_dir, trace=False, files=files, size=size)
    try:
        session.start()
        menu = None
        if way_out != "report":
            intro = wait_for_picture(session, (show.INTRO_MARKER,), PICTURE_TIMEOUT_S)
            if intro is None:
                session.grab().save(session.path("no-picture.png"))
                return fail("no intro within %d s (did the window grow?)" % PICTURE_TIMEOUT_S)
            session.key("Return")
            menu = wait_for_picture(session, (show.MENU_MARKER,), FADE_TIMEOUT_S)
            if menu is None:
                return fail("no menu after Enter")
            menu.image.save(session.path("menu.png"))
            session.key("Escape" if way_out == "end" else "ctrl+c")
        result = session.result(EXIT_TIMEOUT_S)
        if result is None:
            return fail("the player did not end within %d s" % EXIT_TIMEOUT_S)
        want_status = {"end": 0, "report": REPORT_STATUS, "ctrl-c": 255}[way_out]
        faults = []
        if result["status"] != want_status:
            faults.append("status %d, not %d" % (result["status"], want_status))
        if result["stty_after"] != result["stty_before"]:
            faults.append("line settings changed")
        time.sleep(0.3)
        image = session.grab()
        image.save(session.path("after.png"))
        if way_out == "report":
            faults += report_faults(image.crop(session.window_box()), result.get("cursor"),
                                    terminal.modes)
        elif way_out == "end":
            faults += cleared_faults(image, menu.grid, session.default_background, result)
        else:
            faults += kept_picture_faults(image, menu, result.get("cursor"))
        size = "x".join(str(n) for n in result.get("size_after", []))
        if faults:
            return fail("; ".join(faults) + " (window %s after)" % size)
        return ok("status %d, readable in the %s window after" % (want_status, size))
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


# ---------------------------------------------------------------- keys over a slow link

def far_keys_run(terminal, run_dir, player_dir):
    """B, T and Esc typed at the menu in one go, with the link's delay on
    every key: both exports written, then the end."""
    session = Session(terminal, run_dir, player_dir, trace=False)
    try:
        session.start()
        if wait_for_picture(session, (show.INTRO_MARKER,), PICTURE_TIMEOUT_S) is None:
            return fail("no intro within %d s" % PICTURE_TIMEOUT_S)
        session.key("Return")
        if wait_for_picture(session, (show.MENU_MARKER,), FADE_TIMEOUT_S) is None:
            return fail("no menu after Enter")
        session.xdotool("windowfocus", session.window)
        session.xdotool("key", "--clearmodifiers", "--delay", "20", "b", "t", "Escape")
        result = session.result(EXIT_TIMEOUT_S)
        faults = []
        page = show.page()
        for name, want in (("MATRIX1.bin", page.data()), ("MATRIX2.txt", show.exported_text(page))):
            fault = wait_for_file(session.path(name), want, timeout_s=1)
            if fault:
                faults.append(fault)
        if result is None:
            faults.append("Esc did not end the player within %d s" % EXIT_TIMEOUT_S)
        elif result["status"] != 0:
            faults.append("status %d, not 0" % result["status"])
        return fail("; ".join(faults)) if faults else ok("B, T and Esc all taken")
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


# ---------------------------------------------------------------- pictures

# Writes closer together than this are one frame (a frame that does not fit
# the terminal's buffer goes out in several); frames are a retrace apart.
FRAME_GAP_S = 0.004


# The bands of the PC's picture, each after the cursor's move to its row: a
# sixel image, or a kitty image (whose number is its row).
BAND_STARTS = {"sixel": re.compile(rb"\x1b\[(\d*)H\x1bP0;1;0q"),
               "kitty": re.compile(rb"\x1b\[(\d*)H\x1b_Ga=T,")}


def picture_frames(data, graphics):
    """Frames of bands: a frame's bands go down the screen, so a band on a
    row no lower than the last starts the next frame."""
    rows = [int(m.group(1) or 1) for m in BAND_STARTS[graphics].finditer(data)]
    return sum(1 for i, row in enumerate(rows) if i == 0 or row <= rows[i - 1])


def fade_frames(session):
    """The player's bytes to the terminal from Enter at the intro up to the
    menu's cells (its title holds "menu"): the fade out, as (bytes, frames).
    Text frames are told apart by time (each is one write, a retrace or more
    after the last), pictures by how each starts."""
    path = session.path("trace.log")
    if not os.path.exists(path):
        return None, None
    calls = []
    with open(path, errors="replace") as f:
        for line in f:
            match = CALL_LINE.match(line)
            result = CALL_RESULT.search(line)
            if match and result and int(result.group(1)) > 0:
                data = unhex(match.group(4))[:int(result.group(1))]
                calls.append((float(match.group(1)), match.group(2), int(match.group(3)), data))
    replies = [fd for _, kind, fd, data in calls if kind == "read" and is_reply(data)]
    if not replies:
        return None, None
    written = {}
    for _, kind, fd, data in calls:
        if kind == "write":
            written[fd] = written.get(fd, 0) + len(data)
    output = max(written, key=written.get)
    entered = False
    writes = []
    for at, kind, fd, data in calls:
        if kind == "read" and fd == replies[0] and b"\r" in data:
            entered = True
        elif kind == "write" and fd == output and entered:
            writes.append((at, data))
    joined = b"".join(data for _, data in writes)
    end = joined.find(b"menu")
    fade = joined[:end if end >= 0 else len(joined)]
    if session.terminal.graphics and session.mode != "text":
        return len(fade), picture_frames(fade, session.terminal.graphics)
    frames = 0
    last_at = None
    taken = 0
    for at, data in writes:
        if taken >= len(fade):
            break
        taken += len(data)
        if last_at is None or at - last_at > FRAME_GAP_S:
            frames += 1
        last_at = at
    return len(fade), frames


def picture_fade_run(session, refs, outcomes, extra, prefix=""):
    """The intro's pixels, then Enter: the fade out and in. Returns the
    fade out's time, or None."""
    placed = pictures.wait_for_placed(session, refs)
    session.grab().save(session.path("first.png"))
    status, detail = pictures.check_pixels(placed)
    outcomes[prefix + "pixels"] = Outcome(status, detail)
    if placed is None:
        return None, placed
    time.sleep(STRAY_KEY_WAIT_S)
    box = pictures.white_swatch_box(placed.grid())
    full = scr.brightness(session.grab(), box)
    samples, _ = pictures.record_fade(session, box, full)
    save_fade_strip(samples, session.path("fade.txt"))
    status, detail, seconds = pictures.judge_fade(samples, full)
    outcomes[prefix + "gfx fade"] = Outcome(status, detail)
    return seconds, placed


def text_fade_seconds(terminal, run_dir, player_dir):
    """The same fade in the text cells: its time out, and its bytes and steps."""
    session = Session(terminal, run_dir, player_dir, trace=True, mode="text")
    try:
        session.start()
        first = wait_for_picture(session, (show.INTRO_MARKER,), PICTURE_TIMEOUT_S)
        if first is None:
            return None, None, None
        time.sleep(STRAY_KEY_WAIT_S)
        box = white_swatch_box(first.grid)
        full = scr.brightness(first.image, box)
        samples, _ = pictures.record_fade(session, box, full)
        save_fade_strip(samples, session.path("fade.txt"))
        seconds = pictures.fade_out_seconds(samples, full)
        session.key("Escape")
        session.result(EXIT_TIMEOUT_S)
    except StartFailure:
        return None, None, None
    finally:
        session.stop()
    fade_bytes_, steps = fade_frames(session)
    return seconds, fade_bytes_, steps


def picture_main_run(terminal, run_dir, player_dir, cellshow):
    outcomes = {}
    extra = {}
    session = Session(terminal, run_dir, player_dir, trace=True)
    try:
        session.start()
        refs = pictures.references(cellshow, os.path.join(player_dir, "intro.bin"), session.work)
        seconds, placed = picture_fade_run(session, refs, outcomes, extra)
        extra["fade s"] = seconds
        if placed is None:
            return outcomes, extra
        if wait_for_picture(session, (show.MENU_MARKER,), 5) is None:
            time.sleep(1)
        session.key("Escape")
        result = session.result(EXIT_TIMEOUT_S)
        time.sleep(0.3)
        image = session.grab()
        image.save(session.path("after.png"))
        backdrop = scr.share_of(image.crop(session.window_box()), show.VGA[show.BACKDROP_COLOUR])
        faults = []
        if result is None or result["status"] != 0:
            faults.append("status %s, not 0" % (result and result["status"]))
        elif result["stty_after"] != result["stty_before"]:
            faults.append("line settings changed")
        if backdrop > 0.001:
            faults.append("%.1f%% of the window still the picture's blue after the end" %
                          (100 * backdrop))
        outcomes["gfx end"] = fail("; ".join(faults)) if faults else ok(
            "status 0, the picture gone with the cleared screen")
    except StartFailure as e:
        outcomes["pixels"] = fail("did not start: %s" % e)
    finally:
        session.stop()
        extra["fade bytes"], extra["steps"] = fade_frames(session)
        if extra["fade bytes"] and extra["steps"]:
            extra["bytes"] = extra["fade bytes"] // extra["steps"]
    return outcomes, extra


def picture_stop_run(terminal, run_dir, player_dir, cellshow):
    """Ctrl-C at the intro: status 255, the picture replaced by the intro's
    text in the terminal's cells."""
    session = Session(terminal, run_dir, player_dir, trace=False)
    try:
        session.start()
        refs = pictures.references(cellshow, os.path.join(player_dir, "intro.bin"), session.work)
        placed = pictures.wait_for_placed(session, refs)
        if placed is None:
            return fail("no picture within %d s" % PICTURE_TIMEOUT_S)
        session.key("ctrl+c")
        result = session.result(EXIT_TIMEOUT_S)
        time.sleep(0.3)
        grid, still = pictures.text_after_end(session, placed, show.INTRO_MARKER)
        faults = []
        if result is None or result["status"] != 255:
            faults.append("status %s, not 255" % (result and result["status"]))
        elif result["stty_after"] != result["stty_before"]:
            faults.append("line settings changed")
        if grid is None:
            faults.append("the intro's text is not on the screen after the end")
        if still:
            faults.append("the picture is still on the screen")
        return fail("; ".join(faults)) if faults else ok(
            "status 255, the intro kept as text in %s" % grid.describe())
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


def picture_blink_run(terminal, run_dir, player_dir, cellshow):
    """The look show's blinking star drawn by the player in both phases."""
    session = Session(terminal, run_dir, player_dir, trace=False,
                      files=(show.LOOK_DATA_NAME, show.LOOK_PROGRAM_NAME))
    with open(session.path("command.json"), "w") as f:
        json.dump(["./" + show.LOOK_PROGRAM_NAME], f)
    try:
        session.start()
        look = os.path.join(player_dir, show.LOOK_NAME)
        phases = {"on": pictures.references(cellshow, look, session.work, ("--blink", "on"),
                                            "look-on"),
                  "off": pictures.references(cellshow, look, session.work, ("--blink", "off"),
                                             "look-off")}
        placed = pictures.wait_for_placed(session, phases["on"])
        if placed is None:
            return fail("no picture within %d s" % PICTURE_TIMEOUT_S)
        key = (placed.font_width, placed.scale)
        star = placed.grid().box(show.BLINK_COLUMN, show.BLINK_ROW)
        seen = set()
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and len(seen) < 2:
            image = session.grab()
            for phase, refs in phases.items():
                cell = image.crop(star)
                want = refs[key].crop((star[0] - placed.left, star[1] - placed.top,
                                       star[2] - placed.left, star[3] - placed.top))
                diff = ImageChops.difference(cell, want).convert("L")
                if max(diff.getdata()) <= pictures.PIXEL_TOLERANCE:
                    seen.add(phase)
            time.sleep(0.05)
        session.key("ctrl+c")
        session.result(EXIT_TIMEOUT_S)
        if seen == {"on", "off"}:
            return ok("the star seen shown and hidden, exactly as rendered")
        return fail("the star seen only %s" % (", ".join(sorted(seen)) or "in neither phase"))
    except StartFailure as e:
        return fail("did not start: %s" % e)
    finally:
        session.stop()


def run_picture_terminal(terminal, out_dir, player_dir, cellshow):
    outcomes = {c: not_applicable("the PC's picture: see pixels") for c in COLUMNS
                if c not in GRAPHICS_COLUMNS}
    main, extra = picture_main_run(terminal, os.path.join(out_dir, terminal.name), player_dir,
                                   cellshow)
    outcomes.update(main)
    outcomes["gfx ^C"] = picture_stop_run(terminal, os.path.join(out_dir, terminal.name + "-ctrl-c"),
                                          player_dir, cellshow)
    outcomes["gfx blink"] = picture_blink_run(
        terminal, os.path.join(out_dir, terminal.name + "-blink"), player_dir, cellshow)
    extra["mode"] = terminal.graphics
    if terminal.link_delay is None:
        outcomes["gfx far"] = not_applicable("no slow link")
        return outcomes, extra
    text_s, text_bytes, text_steps = text_fade_seconds(
        terminal, os.path.join(out_dir, terminal.name + "-text"), player_dir)
    extra.update({"text fade s": text_s, "text bytes": text_bytes, "text steps": text_steps})
    picture_s, steps = extra.get("fade s"), extra.get("steps")
    if text_s is None or picture_s is None:
        outcomes["gfx far"] = fail("a fade not seen (text %s s, picture %s s)" % (text_s, picture_s))
    else:
        faults = []
        if abs(picture_s - text_s) > pictures.SLOW_LINK_TIME_SHARE * text_s:
            faults.append("the picture's fade out took %.2f s, the text's %.2f s" % (picture_s,
                                                                                     text_s))
        if steps is None or text_steps is None or steps >= text_steps:
            faults.append("%s steps in the picture, %s in the text" % (steps, text_steps))
        detail = "fade out %.2f s in %s pictures, in text %.2f s in %s steps" % (
            picture_s, steps, text_s, text_steps)
        outcomes["gfx far"] = fail(detail + ": " + "; ".join(faults)) if faults else ok(detail)
    return outcomes, extra


# The runs of a terminal, in the order they are made; --runs picks some.
RUNS = ("main", "ctrl-c", "sigterm", "look", "report", "small", "far")


def run_terminal(terminal, out_dir, player_dir, runs=RUNS, cellshow=None):
    if terminal.graphics:
        if shutil.which(terminal.argv([], out_dir)[0]) is None:
            return {c: fail("not installed (package %s)" % terminal.package)
                    for c in GRAPHICS_COLUMNS}, {}
        return run_picture_terminal(terminal, out_dir, player_dir, cellshow)
    if shutil.which(terminal.argv([], out_dir)[0]) is None:
        return {c: fail("not installed (package %s)" % terminal.package) for c in COLUMNS}, {}
    if terminal.multiplexer and shutil.which(terminal.multiplexer) is None:
        return {c: fail("not installed (package %s)" % terminal.package) for c in COLUMNS}, {}
    outcomes, extra = {}, {}
    if "main" in runs:
        outcomes, extra = main_run(terminal, os.path.join(out_dir, terminal.name), player_dir)
    for column in GRAPHICS_COLUMNS:
        outcomes[column] = not_applicable("text cells")
    for how in ("ctrl-c", "sigterm"):
        if how in runs:
            outcomes[how] = stop_run(terminal, os.path.join(out_dir, "%s-%s" % (terminal.name, how)),
                                     player_dir, how)
    if "look" in runs:
        outcomes.update(look_run(terminal, os.path.join(out_dir, terminal.name + "-look"),
                                 player_dir))
    if "report" in runs:
        outcomes["report"] = report_run(terminal, os.path.join(out_dir, terminal.name + "-report"),
                                        player_dir)
    if "small" in runs:
        for column, way_out in SMALL_WAYS_OUT.items():
            if terminal.resizes:
                outcomes[column] = small_run(terminal, os.path.join(
                    out_dir, "%s-60x20-%s" % (terminal.name, way_out)), player_dir, way_out)
            else:
                outcomes[column] = not_applicable("does not grow its window when asked")
        # The default window, one row short: grown by one row for the
        # report, then given its size back under it.
        if terminal.resizes:
            outcomes["80x24 rep"] = small_run(terminal, os.path.join(
                out_dir, "%s-80x24-report" % terminal.name), player_dir, "report",
                size=(show.COLUMNS, show.ROWS - 1))
        else:
            outcomes["80x24 rep"] = not_applicable("does not grow its window when asked")
    if "far" in runs:
        if terminal.link_delay is not None:
            outcomes["far keys"] = far_keys_run(terminal, os.path.join(
                out_dir, terminal.name + "-keys"), player_dir)
        else:
            outcomes["far keys"] = not_applicable("no slow link")
    return outcomes, extra


def print_table(results, out):
    width = max(len(t) for t in list(results) + ["terminal"]) + 2
    cell = 11
    out.write("%-*s" % (width, "terminal") + "".join("%-*s" % (cell, c) for c in COLUMNS) +
              "%-9s %s\n" % ("mode", "bytes/fade step"))
    for name, (outcomes, extra) in results.items():
        row = "%-*s" % (width, name)
        for column in COLUMNS:
            outcome = outcomes.get(column)
            row += "%-*s" % (cell, outcome.status if outcome else "-")
        row += "%-9s %s" % (extra.get("mode", "?"), extra.get("bytes") or "?")
        out.write(row + "\n")
    out.write("\n")
    for name, (outcomes, extra) in results.items():
        for column in COLUMNS:
            outcome = outcomes.get(column)
            if outcome is None:
                continue
            if outcome.status != "ok" or os.environ.get("CELLSHOW_MATRIX_VERBOSE"):
                out.write("%s, %s: %s\n" % (name, column, outcome))
    for name, (outcomes, extra) in results.items():
        if "fade s" in extra:
            out.write("%s: the fade out in the picture: %s bytes, %s pictures, %s s" % (
                name, extra.get("fade bytes"), extra.get("steps"),
                "%.2f" % extra["fade s"] if extra["fade s"] is not None else "?"))
            if extra.get("text fade s") is not None:
                out.write("; in text cells: %s bytes, %s steps, %.2f s" % (
                    extra.get("text bytes"), extra.get("text steps"), extra["text fade s"]))
            out.write("\n")
        if "first exact" in extra:
            out.write("%s: the first picture, in exact colours, %.2f s after the start\n" % (
                name, extra["first exact"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cellshow", required=True, help="the cellshow tool (packs and binds)")
    parser.add_argument("--out", required=True, help="folder for the runs and screenshots")
    parser.add_argument("--jobs", type=int, default=0, help="terminals at once (0: all)")
    parser.add_argument("--runs", default=",".join(RUNS),
                        help="only these runs, joined by commas, from: %s (the columns of "
                        "the others show -)" % ",".join(RUNS))
    parser.add_argument("terminals", nargs="*", help="names from: " +
                        " ".join(t.name for t in terminals.ALL))
    args = parser.parse_args()
    chosen = args.terminals or [t.name for t in terminals.ALL]
    runs = args.runs.split(",")
    if any(r not in RUNS for r in runs):
        parser.error("unknown run in %s; the runs: %s" % (args.runs, ",".join(RUNS)))
    unknown = [n for n in chosen if n not in terminals.BY_NAME]
    if unknown:
        parser.error("unknown terminal %s" % ", ".join(unknown))
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    player_dir = os.path.join(out_dir, "show")
    show.build(player_dir, args.cellshow)

    jobs = args.jobs or len(chosen)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {n: pool.submit(run_terminal, terminals.BY_NAME[n], out_dir, player_dir,
                                  runs, args.cellshow)
                   for n in chosen}
        results = {n: futures[n].result() for n in chosen}
    print_table(results, sys.stdout)
    failed = sum(1 for outcomes, _ in results.values()
                 for o in outcomes.values() if o.status == "FAIL")
    passed = sum(1 for outcomes, _ in results.values()
                 for o in outcomes.values() if o.status == "ok")
    print("\nterminals: %d passed, %d failed (%d terminals in %.0f s; screenshots in %s)" % (
        passed, failed, len(chosen), time.monotonic() - started, out_dir))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
