#!/usr/bin/env python3
"""The web player in Debian's chromium, headless, as a visitor uses it.

Pages made by `cellshow web` are served from 127.0.0.1 (or opened from disk)
and played with keys typed through the browser. At chosen moments the canvas
is read back and compared, pixel for pixel, with the native player's picture
of the same moment (tests/web/web_reference.cc renders the state the native
player reaches with the same keys, in the same blink phase). Exports are
downloaded and compared byte for byte with the files the real player writes
in a pseudo-terminal. Ends with "N passed, N failed".

  browser_test.py --build BUILD_DIR
"""

import argparse
import base64
import fcntl
import functools
import http.server
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError  # noqa: E402

WIDTH, HEIGHT = 720, 400

# What CDP needs to type each key as a keyboard would.
KEYS = {
    "enter": ("Enter", "Enter", "\r", 13), "esc": ("Escape", "Escape", None, 27),
    "up": ("ArrowUp", "ArrowUp", None, 38), "down": ("ArrowDown", "ArrowDown", None, 40),
    "left": ("ArrowLeft", "ArrowLeft", None, 37), "right": ("ArrowRight", "ArrowRight", None, 39),
    "home": ("Home", "Home", None, 36), "end": ("End", "End", None, 35),
    "pgup": ("PageUp", "PageUp", None, 33), "pgdn": ("PageDown", "PageDown", None, 34),
}

PLAYER = "document.querySelector('cellshow-player')"


class Failure(Exception):
    pass


class Suite:
    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.tool = os.path.join(build, "cellshow")
        self.reference_tool = os.path.join(build, "tests", "web-reference")
        self.passed = 0
        self.failed = 0
        # The player element the checks look at.
        self.player = PLAYER

    def check(self, name, function):
        started = time.monotonic()
        try:
            function()
        except (Failure, BrowserError, subprocess.CalledProcessError, OSError) as error:
            self.failed += 1
            print("FAIL %s: %s" % (name, error), flush=True)
            return
        self.passed += 1
        print("ok   %s (%.1f s)" % (name, time.monotonic() - started), flush=True)

    # ---------------------------------------------------------------- pages

    def broken_page(self, sample):
        """The sample cut short after 6000 bytes, as the page broken-page/:
        a data file the player stops on. Returns the cut file's path."""
        folder = os.path.join(self.work, "broken")
        os.makedirs(folder, exist_ok=True)
        with open(sample, "rb") as f:
            whole = f.read()
        data = os.path.join(folder, "SAMPLE.DAT")
        with open(data, "wb") as f:
            f.write(whole[:6000])
        self.web_page(data, "broken-page")
        return data

    def web_page(self, data, name, single_file=False):
        out = os.path.join(self.work, name)
        if single_file:
            out = os.path.join(out, "show.html")
        command = [self.tool, "web", data, "-o", out]
        if single_file:
            command.append("--single-file")
        # A broken presentation is warned about; the page is written all the same.
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out

    def reference(self, data, keys, frame=0, match=None):
        out = os.path.join(self.work, "reference.rgba")
        command = [self.reference_tool, data, ",".join(keys), out, "--frame", str(frame)]
        if match is not None:
            candidate = os.path.join(self.work, "candidate.rgba")
            with open(candidate, "wb") as f:
                f.write(match)
            command += ["--match", candidate]
        lines = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        with open(out, "rb") as f:
            pixels = f.read()
        info = {"match": None, "status": None, "report": ""}
        for line in lines.splitlines():
            if line.startswith("match"):
                info["match"] = line[len("match"):].strip()
            elif line.startswith("status "):
                info["status"] = int(line.split()[1])
            elif line.startswith("report "):
                info["report"] = line[len("report "):]
            elif line.startswith("stop "):
                info["stop"] = line[len("stop "):]
        return pixels, info

    # ------------------------------------------------------------- browsing

    def type_keys(self, browser, keys):
        for key in keys:
            if key in KEYS:
                name, code, text, key_code = KEYS[key]
            else:
                name, code, text, key_code = key, "Key" + key.upper(), key, ord(key.upper())
            browser.press(name, code, text, key_code=key_code)

    def wait_idle(self, browser, timeout=20):
        """Until the player waits for a key with everything drawn."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            state = browser.evaluate(
                "(() => { const p = %s; return p ? [p.getAttribute('state'), p.waiting, "
                "!!p.pending, p.drawCount] : null; })()" % self.player)
            if state and state[0] == "ended" and not state[2]:
                return state
            if state and state[0] == "playing" and state[1] and not state[2]:
                if last == state[3]:
                    return state
                last = state[3]
            else:
                last = None
            time.sleep(0.05)
        raise Failure("the player never came to wait for a key (state %s)" % (state,))

    def canvas(self, browser):
        """The canvas's pixels and the display frame they were drawn in."""
        value = browser.evaluate("""(() => {
            const p = %s;
            const c = p.shadowRoot.querySelector('canvas');
            const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 32768) {
              text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
            }
            return [p.lastDrawFrame, c.width, c.height, btoa(text)];
        })()""" % self.player)
        frame, width, height, pixels = value
        if (width, height) != (WIDTH, HEIGHT):
            raise Failure("the canvas is %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
        return frame, base64.b64decode(pixels)

    def same_picture(self, what, got, want):
        if got == want:
            return
        differing = [i // 4 for i in range(0, len(want), 4) if got[i:i + 4] != want[i:i + 4]]
        first = differing[0] if differing else 0
        self.save_png(what + "-canvas", got)
        self.save_png(what + "-native", want)
        raise Failure("%s: %d pixels differ from the native player's, the first at (%d, %d): "
                      "canvas %s, native %s (pictures in %s)" % (
                          what, len(differing), first % WIDTH, first // WIDTH,
                          tuple(got[first * 4:first * 4 + 3]), tuple(want[first * 4:first * 4 + 3]),
                          self.work))

    def save_png(self, name, rgba):
        import zlib
        rows = b"".join(b"\0" + rgba[y * WIDTH * 4:(y + 1) * WIDTH * 4] for y in range(HEIGHT))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(os.path.join(self.work, name + ".png"), "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def compare_now(self, browser, data, keys, what):
        self.wait_idle(browser)
        frame, got = self.canvas(browser)
        want, info = self.reference(data, keys, frame)
        self.same_picture(what, got, want)
        return info

    def report_line(self, browser):
        return browser.evaluate("%s.shadowRoot.querySelector('.report').textContent" % self.player)

    def open_page(self, browser, url):
        browser.open(url)
        browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()" % self.player,
                         what="the first picture on the canvas")


def read_png(path):
    """A PNG as RGBA bytes: 8-bit RGB or RGBA, or an indexed picture of 1 to 8
    bits (what `cellshow render` writes)."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is no PNG file" % path)
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    if interlace or (colour, depth) not in ((2, 8), (6, 8), (3, 1), (3, 2), (3, 4), (3, 8)):
        raise Failure("%s: a PNG of a kind this test does not read" % path)
    channels = {2: 3, 6: 4, 3: 1}[colour]
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    out = bytearray()
    for line in rows:
        if colour == 3:
            per_byte = 8 // depth
            for x in range(width):
                index = (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                out += bytes(palette[index]) + b"\xff"
        else:
            for x in range(width):
                pixel = line[x * channels:(x + 1) * channels]
                out += pixel[:3] + (pixel[3:4] if channels == 4 else b"\xff")
    return width, height, bytes(out)


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def native_exports(player, data, keys, wanted, work):
    """The files the real player writes for `keys`, typed in a pseudo-terminal."""
    folder = tempfile.mkdtemp(prefix="native-", dir=work)
    shutil.copy(data, folder)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.execv(player, [player])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    stop = threading.Event()

    def drain():
        while not stop.is_set():
            try:
                if not os.read(fd, 65536):
                    return
            except OSError:
                return

    threading.Thread(target=drain, daemon=True).start()
    try:
        for key, pause in keys:
            time.sleep(pause)
            os.write(fd, key)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if all(os.path.exists(os.path.join(folder, name)) for name in wanted):
                break
            time.sleep(0.05)
        time.sleep(0.2)
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        stop.set()
        os.close(fd)
    result = {}
    for name in wanted:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            raise Failure("the native player wrote no %s" % name)
        with open(path, "rb") as f:
            result[name] = f.read()
    return result


def bar_show(suite, name, window_top, rows, length):
    """A framed intro of `rows` rows below `window_top`, with a bar of `length`."""
    folder = os.path.join(suite.work, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "page.txt"), "w") as page:
        for row in range(1, rows + 1):
            page.write("Row %d of %d\n" % (row, rows))
    with open(os.path.join(folder, "show.toml"), "w") as manifest:
        manifest.write("""
[frame]
window_top = %d
title1 = { column = 2, row = 1 }
title2 = { column = 2, row = 2 }
[frame.bar]
column = 1
row = 25
length = %d
filled = "#"
empty = "-"
[intro]
picture = "page.txt"
framed = true
title1 = "bar"
[[menu]]
name = "main"
[[menu.item]]
label = "Quit"
column = 1
row = 1
action = "quit"
""" % (window_top, length))
    data = os.path.join(folder, name.upper() + ".DAT")
    subprocess.run([suite.tool, "pack", "--quiet", os.path.join(folder, "show.toml"), "-o", data],
                   check=True)
    return data


def blinking_stars_show(suite, folder, is_star):
    """A menu over a picture of blinking stars where `is_star(column, row)`
    (0-based), packed in `folder`. Returns the data file's path."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "stars.ans"), "w") as art:
        for row in range(25):
            line = "".join("\x1b[5;33m*\x1b[0m" if is_star(col, row) else " "
                           for col in range(80))
            art.write(line.rstrip() + ("\r\n" if row < 24 else ""))
    with open(os.path.join(folder, "show.toml"), "w") as manifest:
        manifest.write('[[menu]]\nname = "main"\nbackground = "stars.ans"\n'
                       '[[menu.item]]\nlabel = "|07 Quit "\nselected_label = "|15|B4 Quit "\n'
                       'column = 36\nrow = 12\naction = "quit"\n')
    data = os.path.join(folder, "BLINK.DAT")
    subprocess.run([suite.tool, "pack", "--quiet", os.path.join(folder, "show.toml"), "-o", data],
                   check=True)
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the native build folder")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="cellshow-web-test-")
    suite = Suite(build, work)
    sample = os.path.join(build, "sample", "SAMPLE.DAT")
    demo = os.path.join(build, "demo", "DEMO.DAT")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    server, base = serve(work)
    browser = Browser(download_dir=downloads)
    try:
        suite.web_page(sample, "sample")
        suite.web_page(demo, "demo")

        def sample_walk():
            suite.open_page(browser, base + "sample/index.html")
            # The framed intro after its scroll-in, at the top, one window on, then the menu
            # after the intro has faded out and the menu in (caught part way through).
            suite.compare_now(browser, sample, [], "sample-intro")
            for keys, what in ((["home"], "sample-home"), (["home", "pgdn"], "sample-pgdn")):
                suite.type_keys(browser, keys[-1:])
                suite.compare_now(browser, sample, keys, what)
            suite.type_keys(browser, ["enter"])
            # Pictures taken while the intro fades out and the menu fades in;
            # each must be one the native player shows, and one at least
            # part way through a fade.
            caught = []
            for _ in range(40):
                if browser.evaluate("%s.waiting" % suite.player):
                    break
                caught.append(suite.canvas(browser))
            kinds = []
            for frame, got in caught:
                _, info = suite.reference(sample, ["home", "pgdn", "enter"], frame, match=got)
                if info["match"] == "none":
                    suite.save_png("sample-fade-canvas", got)
                    raise Failure("a picture during the fade is none the native player shows")
                kinds.append(info["match"])
            if "mid-fade" not in kinds:
                raise Failure("no picture part way through the fade was caught (%d taken)"
                              % len(caught))
            suite.compare_now(browser, sample, ["home", "pgdn", "enter"], "sample-menu")

        suite.check("sample: intro, Home, PgDn, a fade step, the menu", sample_walk)

        def demo_walk():
            suite.open_page(browser, base + "demo/index.html")
            keys = []
            for step, what in ((["enter"], "demo-menu"), (["down", "down"], "demo-third-item"),
                               (["up", "up", "enter"], "demo-tour")):
                suite.wait_idle(browser)
                suite.type_keys(browser, step)
                keys += step
                suite.compare_now(browser, demo, keys, what)

        suite.check("demo: menu, moving, a framed page that scrolls in", demo_walk)

        def demo_menu_render():
            # The menu beside what `cellshow render` makes of it.
            suite.open_page(browser, base + "demo/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["enter"])
            suite.wait_idle(browser)
            png = os.path.join(work, "demo-menu-render.png")
            subprocess.run([suite.tool, "render", demo, "--menu", "1", "--item", "1", "-o", png],
                           check=True, stdout=subprocess.DEVNULL)
            width, height, want = read_png(png)
            if (width, height) != (WIDTH, HEIGHT):
                raise Failure("cellshow render made %dx%d" % (width, height))
            _, got = suite.canvas(browser)
            suite.same_picture("demo-menu-render", got, want)

        suite.check("demo: the menu as cellshow render draws it", demo_menu_render)

        def exports():
            for name in os.listdir(downloads):
                os.remove(os.path.join(downloads, name))
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["b", "t"])
            wanted = ["SAMPLE1.bin", "SAMPLE2.txt"]
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                if all(os.path.exists(os.path.join(downloads, n)) for n in wanted):
                    break
                time.sleep(0.05)
            else:
                raise Failure("downloads: %s, not %s" % (sorted(os.listdir(downloads)), wanted))
            player = os.path.join(build, "sample", "sample-player")
            # A key that does nothing first: typed during the intro's scroll-in
            # it only stops it (and is dropped), after it nothing happens; so
            # B and T reach the page however long the start takes.
            native = native_exports(player, sample, [(b"x", 1.0), (b"b", 0.5), (b"t", 0.3)],
                                    wanted, work)
            for name in wanted:
                with open(os.path.join(downloads, name), "rb") as f:
                    got = f.read()
                if got != native[name]:
                    raise Failure("%s: %d bytes downloaded, the native player wrote %d, not the "
                                  "same" % (name, len(got), len(native[name])))

        suite.check("sample: B and T download the native player's files", exports)

        def broken():
            data = suite.broken_page(sample)
            suite.open_page(browser, base + "broken-page/index.html")
            info = suite.compare_now(browser, data, [], "broken")
            state = browser.evaluate("[%s.getAttribute('exit-status'), "
                                     "%s.shadowRoot.querySelector('.end.shown') !== null]"
                                     % (suite.player, suite.player))
            if state != [str(info["status"]), True]:
                raise Failure("exit status and play-again control %s, the native status %s"
                              % (state, info["status"]))
            if info["status"] == 0 or suite.report_line(browser) != info["report"]:
                raise Failure("report below the canvas %r, the native player's %r (status %s)"
                              % (suite.report_line(browser), info["report"], info["status"]))

        suite.check("a broken data file: the native player's report", broken)

        def fatal_stop():
            # A page cut short at the end of the data file: B at its item
            # stops the player with the platform's line, not a coloured report,
            # and the export keeps what was written, as on disk.
            for name in os.listdir(downloads):
                os.remove(os.path.join(downloads, name))
            folder = os.path.join(work, "short-page")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "page.txt"), "w") as page:
                page.write("".join("Row %d\n" % row for row in range(1, 31)))
            with open(os.path.join(folder, "show.toml"), "w") as manifest:
                manifest.write('[[menu]]\nname = "main"\n[[menu.item]]\nlabel = "The page"\n'
                               'column = 1\nrow = 1\npage = "page.txt"\n')
            whole_file = os.path.join(folder, "WHOLE.DAT")
            subprocess.run([suite.tool, "pack", "--quiet", os.path.join(folder, "show.toml"), "-o",
                            whole_file], check=True)
            with open(whole_file, "rb") as f:
                whole = f.read()
            data = os.path.join(folder, "SHORT.DAT")
            with open(data, "wb") as f:
                f.write(whole[:-80])  # half of the page's last row
            suite.web_page(data, "short-page-site")
            suite.open_page(browser, base + "short-page-site/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["b"])
            info = suite.compare_now(browser, data, ["b"], "fatal-stop")
            line = suite.report_line(browser)
            if info["status"] != 100 or not info.get("stop", "").startswith("Runtime error 100 at "):
                raise Failure("the native player ends with %s and %r" % (info["status"], info.get("stop")))
            if line != info["stop"]:
                raise Failure("below the canvas %r, the native player's line %r" % (line, info["stop"]))
            # Stopped after a key: the file is damaged, but another way through it may play.
            end = browser.evaluate("[%s.shadowRoot.querySelector('.damaged').textContent, "
                                   "%s.shadowRoot.querySelector('.again').hidden]"
                                   % (suite.player, suite.player))
            if end != ["SHORT.DAT is damaged: the player could not read all of it.", False]:
                raise Failure("at the end of the cut file: %r" % (end,))
            program = os.path.join(folder, "short-player")
            subprocess.run([suite.tool, "bind", data, "-o", program], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            native = native_exports(program, data, [(b"b", 1.0)], ["SHORT1.bin"], work)
            path = os.path.join(downloads, "SHORT1.bin")
            deadline = time.monotonic() + 10
            while not os.path.exists(path) and time.monotonic() < deadline:
                time.sleep(0.05)
            with open(path, "rb") as f:
                got = f.read()
            if got != native["SHORT1.bin"]:
                raise Failure("the cut export: %d bytes downloaded, the native player kept %d"
                              % (len(got), len(native["SHORT1.bin"])))

        suite.check("a page cut short: B stops with the platform's line", fatal_stop)

        def bars():
            for name, window_top, rows, length in (("bar-both", 18, 12, 54),
                                                   ("bar-long", 12, 46, 23)):
                data = bar_show(suite, name, window_top, rows, length)
                suite.web_page(data, name + "-page")
                suite.open_page(browser, base + name + "-page/index.html")
                suite.compare_now(browser, data, [], name)

        suite.check("the bar where double and a 128-bit long double count otherwise", bars)

        def single_file():
            page = suite.web_page(sample, "single", single_file=True)
            suite.open_page(browser, "file://" + page)
            suite.compare_now(browser, sample, [], "single-intro")
            suite.type_keys(browser, ["enter"])
            suite.compare_now(browser, sample, ["enter"], "single-menu")

        suite.check("--single-file page from file://", single_file)

        def odd_name():
            # A name with what an address gives a meaning to: the page must ask
            # for the file itself, not for a part of its name.
            folder = os.path.join(work, "odd-name-source")
            os.makedirs(folder, exist_ok=True)
            data = os.path.join(folder, "my show #1?%'\"&.DAT")
            shutil.copy(sample, data)
            suite.web_page(data, "odd-name")
            if not os.path.exists(os.path.join(work, "odd-name", os.path.basename(data))):
                raise Failure("the data file is not in the page's folder under its name")
            suite.open_page(browser, base + "odd-name/index.html")
            suite.compare_now(browser, sample, [], "odd-name-intro")
            suite.type_keys(browser, ["enter"])
            suite.compare_now(browser, sample, ["enter"], "odd-name-menu")

        suite.check("a data file named with '#', '?', '%', quotes and spaces", odd_name)

        def play_again():
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["esc"])
            suite.wait_idle(browser)
            suite.type_keys(browser, ["esc"])
            suite.wait_idle(browser)
            suite.type_keys(browser, ["esc"])
            ended = suite.wait_idle(browser)
            if ended[0] != "ended":
                raise Failure("the sample did not end after three Esc (state %s)" % ended[0])
            suite.compare_now(browser, sample, ["esc", "esc", "esc"], "sample-end")
            browser.evaluate("%s.shadowRoot.querySelector('.again').click()" % suite.player)
            suite.compare_now(browser, sample, [], "sample-again")

        suite.check("the end: the last picture, then play again", play_again)

        def touch_and_focus():
            # A phone: the row of touch keys, tapped; then, with the focus
            # taken off the player, a key typed on the page still reaches it.
            browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["enter"])
            suite.wait_idle(browser)
            box = browser.evaluate("""(() => {
                const row = %s.shadowRoot.querySelector('.touch');
                if (getComputedStyle(row).display === 'none') return null;
                const down = [...row.querySelectorAll('button')].find(b => b.textContent === '\u2193');
                const r = down.getBoundingClientRect();
                return [r.x + r.width / 2, r.y + r.height / 2];
            })()""" % suite.player)
            if not box:
                raise Failure("no touch keys on a touch screen")
            point = [{"x": box[0], "y": box[1]}]
            browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
            browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            suite.compare_now(browser, sample, ["enter", "down"], "sample-touch-down")
            browser.evaluate("document.activeElement.blur(); document.body.focus()")
            suite.type_keys(browser, ["up"])
            suite.compare_now(browser, sample, ["enter", "down", "up"], "sample-page-key")
            browser.call("Emulation.setTouchEmulationEnabled", {"enabled": False})

        suite.check("touch keys on a phone; keys typed anywhere on the page", touch_and_focus)

        def scale_full_screen_and_the_browsers_keys():
            # A whole scale that fits; Alt-Enter for the whole screen and back;
            # the browser's F5 never taken, the player's Home only while it plays.
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 1500, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            width = browser.evaluate("%s.shadowRoot.querySelector('canvas').style.width" % suite.player)
            if width != "1440px":
                raise Failure("at 1500 pixels across the canvas is %s wide, not 1440px" % width)
            browser.press("Enter", "Enter", "\r", modifiers=1, key_code=13)  # Alt
            browser.wait_for("%s.shadowRoot.fullscreenElement !== null" % suite.player,
                             what="the whole screen after Alt-Enter")
            browser.press("Enter", "Enter", "\r", modifiers=1, key_code=13)
            browser.wait_for("document.fullscreenElement === null", what="the page after Alt-Enter")
            suite.compare_now(browser, sample, [], "sample-after-full-screen")
            press = """(() => {
                const e = new KeyboardEvent('keydown', {key: '%s', code: '%s', bubbles: true,
                                                        cancelable: true, composed: true});
                %s.shadowRoot.querySelector('.screen').dispatchEvent(e);
                return e.defaultPrevented;
            })()"""
            f5 = press % ("F5", "F5", suite.player)
            home = press % ("Home", "Home", suite.player)
            if browser.evaluate(f5):
                raise Failure("the player takes F5 from the browser while it plays")
            if not browser.evaluate(home):
                raise Failure("Home scrolls the page while the player plays")
            for _ in range(3):
                suite.type_keys(browser, ["esc"])
                state = suite.wait_idle(browser)
            if state[0] != "ended" or browser.evaluate(f5) or browser.evaluate(home):
                raise Failure("after the end (state %s) the page's keys are still taken" % state[0])
            browser.call("Emulation.clearDeviceMetricsOverride")

        suite.check("a whole scale, Alt-Enter, the browser's keys after the end",
                    scale_full_screen_and_the_browsers_keys)

        def embedded():
            # Two players in a page of someone else's: each its own presentation,
            # the keys only to the one clicked.
            site = os.path.join(work, "sample")
            shutil.copy(demo, site)
            with open(os.path.join(site, "two.html"), "w") as page:
                page.write('<!DOCTYPE html><meta charset="utf-8"><title>Two shows</title>'
                           '<p>Some text of the page.</p>'
                           '<cellshow-player id="one" src="SAMPLE.DAT"></cellshow-player>'
                           '<input id="field"><cellshow-player id="two" src="DEMO.DAT">'
                           '</cellshow-player><script src="cellshow-player.js"></script>')
            browser.open(base + "sample/two.html")
            try:
                for which, data in (("one", sample), ("two", demo)):
                    suite.player = "document.getElementById('%s')" % which
                    browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()"
                                     % suite.player, what="the first picture of player " + which)
                    suite.compare_now(browser, data, [], "embedded-" + which)
                box = browser.evaluate("(() => { const r = document.getElementById('two')"
                                       ".getBoundingClientRect(); return [r.x + 50, r.y + 50]; })()")
                for kind in ("mousePressed", "mouseReleased"):
                    browser.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                              "button": "left", "clickCount": 1})
                suite.type_keys(browser, ["enter"])
                suite.player = "document.getElementById('two')"
                suite.compare_now(browser, demo, ["enter"], "embedded-two-enter")
                suite.player = "document.getElementById('one')"
                suite.compare_now(browser, sample, [], "embedded-one-untouched")
                # A field of the page keeps its own keys.
                browser.evaluate("document.getElementById('field').focus()")
                suite.type_keys(browser, ["b"])
                if browser.evaluate("document.getElementById('field').value") != "b":
                    raise Failure("the page's own field lost its key")
            finally:
                suite.player = PLAYER

        suite.check("two players embedded in another page", embedded)
    finally:
        browser.close()
        server.shutdown()
        if not args.keep and suite.failed == 0:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("scratch folder kept: %s" % work)
    print("%d passed, %d failed" % (suite.passed, suite.failed))
    return 0 if suite.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
