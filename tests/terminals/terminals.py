"""The terminals of the matrix: how each is started under an X server, with a
light theme (so that the terminal's own colours cannot be mistaken for the
PC's black), a 100 x 30 window (room beside and below the 80 x 25 picture;
a run may ask for another size, such as the picture's own) and a font whose
full block does not always fill its cell.
"""

import base64
import os

BACKGROUND = "#f0ecd8"
FOREGROUND = "#302820"
BACKGROUND_RGB = (0xF0, 0xEC, 0xD8)
FOREGROUND_RGB = (0x30, 0x28, 0x20)
# st's own cursor colour, which the matrix leaves as it is.
ST_CURSOR_RGB = (0xCC, 0xCC, 0xCC)
FONT = "DejaVu Sans Mono"
COLUMNS = 100
ROWS = 30
SIZE = (COLUMNS, ROWS)


class Terminal:
    """`argv(inner, work, size)` starts the terminal running the command
    `inner` in a window of `size` (columns, rows; SIZE when left out); `work`
    is a private folder for its configuration. `theme_by_osc`: the
    terminal takes no colours on its command line, so the session sets them
    with OSC 10 and 11 before anything else."""

    def __init__(self, name, package, argv, software_gl=False, theme_by_osc=False,
                 multiplexer=None, resizes=False, link_delay=None, modes=("exact", "256"),
                 kept_mode="exact", cursor_rgb=None, env=None, graphics=None,
                 drawn_cursor=False):
        self.name = name
        # Variables set for the terminal and what runs in it.
        self.env = env or {}
        # The colour modes (screen.MODES) the picture may be seen in.
        self.modes = modes
        # The colour mode (screen.MODES) the last picture is kept in once
        # the terminal's own palette is back: its direct colour where it has
        # one, as after every way out.
        self.kept_mode = kept_mode
        # The terminal's own cursor colour, as the matrix starts it, seen at
        # the shell's prompt once the player has given it back; None where
        # it is not known (not judged).
        self.cursor_rgb = cursor_rgb
        # The player draws the PC's cursor itself here (its own cursor is
        # black on the PC's black cells, and its colour cannot be set and
        # given back): an underline in the cell's foreground that blinks,
        # the terminal's own cursor hidden.
        self.drawn_cursor = drawn_cursor
        self.package = package
        self.argv = argv
        self.software_gl = software_gl
        self.theme_by_osc = theme_by_osc
        self.multiplexer = multiplexer
        # Grows its window when the player asks it to (CSI 8 ; rows ; columns t).
        self.resizes = resizes
        # Seconds each way of the link the session runs over (slow_link.py);
        # None: the session runs in the terminal itself.
        self.link_delay = link_delay
        # "sixel" or "kitty": the player draws the PC's picture in it, as
        # its start-up probe finds out (pictures.py); None: the text cells,
        # asked for with CELLSHOW_TERMINAL=text, as the matrix checks them.
        self.graphics = graphics


def xterm(inner, work, size=SIZE):
    return ["xterm", "-geometry", "%dx%d" % size, "-fa", FONT, "-fs", "10",
            "-bg", BACKGROUND, "-fg", FOREGROUND, "-cr", FOREGROUND, "+sb", "-e"] + inner


def xterm_window_ops(inner, work, size=SIZE):
    # xterm grants window requests only when told to: as a user who wants
    # programs to resize the window sets it up.
    argv = xterm(inner, work, size)
    return argv[:1] + ["-xrm", "XTerm*allowWindowOps: true"] + argv[1:]


def xterm_vt340(inner, work, size=SIZE):
    # xterm draws sixel as a VT340, with 16 colour registers and room for a
    # picture three times the PC's; it tells its cell size when window
    # reports are allowed.
    argv = xterm(inner, work, size)
    return argv[:1] + ["-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340",
                       "-xrm", "XTerm*numColorRegisters: 16",
                       "-xrm", "XTerm*maxGraphicSize: 2400x1600",
                       "-xrm", "XTerm*allowWindowOps: true"] + argv[1:]


def urxvt(inner, work, size=SIZE):
    return ["urxvt", "-geometry", "%dx%d" % size, "-fn", "xft:%s:pixelsize=13" % FONT,
            "-bg", BACKGROUND, "-fg", FOREGROUND, "+sb", "-e"] + inner


def st(inner, work, size=SIZE):
    return ["st", "-g", "%dx%d" % size, "-f", "%s:pixelsize=13" % FONT, "-e"] + inner


def mlterm(inner, work, size=SIZE):
    return ["mlterm", "--geometry=%dx%d" % size, "--bg=" + BACKGROUND,
            "--fg=" + FOREGROUND, "--fontsize=13", "-e"] + inner


def xfce4_terminal(inner, work, size=SIZE):
    return ["xfce4-terminal", "--disable-server", "--geometry=%dx%d" % size,
            "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "--font=%s 10" % FONT,
            "--color-bg=" + BACKGROUND, "--color-text=" + FOREGROUND, "-x"] + inner


def kitty(inner, work, size=SIZE):
    options = {
        "font_family": FONT, "font_size": "10", "background": BACKGROUND,
        "foreground": FOREGROUND, "cursor": FOREGROUND, "remember_window_size": "no",
        "initial_window_width": "%dc" % size[0], "initial_window_height": "%dc" % size[1],
        "window_padding_width": "0", "update_check_interval": "0",
    }
    argv = ["kitty", "--config", "NONE"]
    for key, value in options.items():
        argv += ["-o", "%s=%s" % (key, value)]
    return argv + inner


def alacritty(inner, work, size=SIZE):
    config = os.path.join(work, "alacritty.yml")
    with open(config, "w") as f:
        f.write("window:\n  dimensions:\n    columns: %d\n    lines: %d\n"
                "font:\n  normal:\n    family: %s\n  size: 10\n"
                "colors:\n  primary:\n    background: '%s'\n    foreground: '%s'\n"
                % (size[0], size[1], FONT, BACKGROUND, FOREGROUND))
    return ["alacritty", "--config-file", config, "-e"] + inner


# The window layout konsole saves (its dock and tool bar areas, as Qt writes
# them) on a first run; below, with both tool bars turned hidden.
KONSOLE_STATE = (
    "AAAA/wAAAAD9AAAAAQAAAAAAAAAAAAAAAPwCAAAAAvsAAAAiAFEAdQBpAGMAawBDAG8AbQBtAGEAbgBkAHMARABvAGMA"
    "awAAAAAA/////wAAATcA////+wAAABwAUwBTAEgATQBhAG4AYQBnAGUAcgBEAG8AYwBrAAAAAAD/////AAAA5gD///8A"
    "AAKKAAABqwAAAAQAAAAEAAAACAAAAAj8AAAAAQAAAAIAAAACAAAAFgBtAGEAaQBuAFQAbwBvAGwAQgBhAHIBAAAAAP//"
    "//8AAAAAAAAAAAAAABwAcwBlAHMAcwBpAG8AbgBUAG8AbwBsAGIAYQByAQAAAKD/////AAAAAAAAAAA=")


def konsole_window_state():
    state = bytearray(base64.b64decode(KONSOLE_STATE))
    for name in ("mainToolBar", "sessionToolbar"):
        # Each tool bar's name is followed by a byte whose bit 0 says shown.
        at = state.index(name.encode("utf-16-be")) + 2 * len(name)
        state[at] &= ~1
    return base64.b64encode(bytes(state)).decode()


def konsole(inner, work, size=SIZE):
    # Its own session bus, as on a desktop; a light scheme of its own; no
    # tool bars above the terminal, no size shown over it on a resize.
    os.makedirs(os.path.join(work, "config"), exist_ok=True)
    with open(os.path.join(work, "config", "konsolerc"), "w") as f:
        f.write("[MainWindow]\nState=%s\n" % konsole_window_state())
    properties = ["TerminalColumns=%d" % size[0], "TerminalRows=%d" % size[1],
                  "ColorScheme=BlackOnLightYellow", "Font=%s,10" % FONT,
                  "ScrollBarPosition=2", "ShowTerminalSizeHint=false"]
    argv = ["dbus-run-session", "--", "konsole", "--nofork", "--hide-menubar", "--hide-tabbar",
            "--notransparency"]
    for prop in properties:
        argv += ["-p", prop]
    return argv + ["-e"] + inner


# The multiplexers run in an xterm that says it has 256 colours, as they are
# set up to be used: told only of xterm's 8, they pass on no more.
def multiplexer_host(inner, work, size=SIZE):
    return xterm(inner, work, size)[:1] + ["-tn", "xterm-256color"] + xterm(inner, work, size)[1:]


def tmux(inner, work, size=SIZE):
    # No status line: the pane is the whole window, as the matrix measures it.
    config = os.path.join(work, "tmux.conf")
    with open(config, "w") as f:
        f.write("set -g status off\n")
    return multiplexer_host(["tmux", "-L", "matrix", "-f", config, "new-session"] + inner, work,
                            size)


SCREEN = ["screen", "-c", "/dev/null", "-S", "matrix"]


def screen(inner, work, size=SIZE):
    return multiplexer_host(SCREEN + inner, work, size)


# A link to a distant host: 150 ms each way.
SLOW_LINK_DELAY_S = 0.15


# GNU screen as it is often met: in an xterm whose TERM is plain xterm, so
# that screen passes on only xterm's own colours, and inside it TERM=screen,
# whose terminfo entry declares 8.
def screen_in_plain_xterm(inner, work, size=SIZE):
    host = xterm(["screen", "-c", "/dev/null", "-S", "matrix"] + inner, work, size)
    return host[:1] + ["-tn", "xterm"] + host[1:]


# Most draw their cursor in the colour the matrix gives them (-cr, or its
# foreground where it has no cursor colour of its own: rxvt-unicode, and
# mlterm, which draws it as the cell under it reversed); tmux and screen
# run in an xterm that has one.
FG = FOREGROUND_RGB
ALL = [
    Terminal("xterm", "xterm", xterm, cursor_rgb=FG),
    Terminal("xterm-winops", "xterm", xterm_window_ops, resizes=True, cursor_rgb=FG),
    Terminal("xterm-far", "xterm", xterm, link_delay=SLOW_LINK_DELAY_S, cursor_rgb=FG),
    Terminal("urxvt", "rxvt-unicode", urxvt, resizes=True, cursor_rgb=FG, drawn_cursor=True),
    Terminal("st", "stterm", st, theme_by_osc=True, cursor_rgb=ST_CURSOR_RGB),
    # mlterm draws a 24-bit colour close to one of its 256 as that one.
    Terminal("mlterm", "mlterm", mlterm, resizes=True, modes=("exact", "256", "mlterm 24-bit"),
             kept_mode="mlterm 24-bit", cursor_rgb=FG, drawn_cursor=True),
    Terminal("vte", "xfce4-terminal", xfce4_terminal, resizes=True),
    Terminal("konsole", "konsole", konsole),
    Terminal("kitty", "kitty", kitty, software_gl=True, cursor_rgb=FG),
    Terminal("alacritty", "alacritty", alacritty, software_gl=True),
    Terminal("tmux", "tmux", tmux, multiplexer="tmux", kept_mode="256", cursor_rgb=FG),
    Terminal("screen", "screen", screen, multiplexer="screen", kept_mode="256", cursor_rgb=FG),
    Terminal("screen-xterm", "screen", screen_in_plain_xterm, multiplexer="screen",
             modes=("xterm 16",), kept_mode="xterm 16", cursor_rgb=FG),
    # xterm in the C locale: it shows no UTF-8. st shows UTF-8 in any
    # locale, and answers the question with a plain cursor report.
    Terminal("xterm-lang-c", "xterm", xterm, env={"LANG": "C", "LC_ALL": "C"}, cursor_rgb=FG),
    Terminal("st-lang-c", "stterm", st, theme_by_osc=True, env={"LANG": "C", "LC_ALL": "C"},
             cursor_rgb=ST_CURSOR_RGB),
    # The PC's picture: sixel in xterm as a VT340 and in mlterm, the kitty
    # graphics protocol in kitty and konsole, and both over the slow link.
    Terminal("xterm-sixel", "xterm", xterm_vt340, graphics="sixel"),
    Terminal("mlterm-sixel", "mlterm", mlterm, graphics="sixel"),
    Terminal("kitty-pictures", "kitty", kitty, software_gl=True, graphics="kitty"),
    # konsole says it draws sixel and answers the kitty query: it gets the
    # kitty protocol's pictures.
    Terminal("konsole-pictures", "konsole", konsole, graphics="kitty"),
    Terminal("xterm-sixel-far", "xterm", xterm_vt340, link_delay=SLOW_LINK_DELAY_S,
             graphics="sixel"),
    Terminal("kitty-pictures-far", "kitty", kitty, software_gl=True,
             link_delay=SLOW_LINK_DELAY_S, graphics="kitty"),
]

BY_NAME = {t.name: t for t in ALL}
