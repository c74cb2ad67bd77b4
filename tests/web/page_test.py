#!/usr/bin/env python3
"""The player element as a visitor of a page meets it, in Debian's chromium
and, for what both browsers can be asked, in firefox-esr:
which keys it takes and which stay the browser's, where the focus goes, what
a screen reader reads (chromium's accessibility tree), what a blink phase
draws and that its picture stays exact, the touch keys on a phone, the end of
a run, a folder page opened from disk and the preview
picture before the player runs. Ends with "N passed, N failed".

  page_test.py --build BUILD_DIR
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from browser_test import (PLAYER, Failure, Suite, blinking_stars_show, read_png,  # noqa: E402
                          serve)
from firefox import Firefox, find_firefox  # noqa: E402

# Keys a visitor uses on the browser itself: [key, code, Shift, Ctrl, Alt].
BROWSER_KEYS = [
    ("Tab", "Tab", False, False, False), ("Tab", "Tab", True, False, False),
    ("F5", "F5", False, False, False), ("r", "KeyR", False, True, False),
    ("f", "KeyF", False, True, False), ("l", "KeyL", False, True, False),
    ("p", "KeyP", False, True, False), ("F11", "F11", False, False, False),
    ("F12", "F12", False, False, False), ("ArrowLeft", "ArrowLeft", False, False, True),
    ("Backspace", "Backspace", False, False, False),
]
# Keys of the player's, harmless at the sample's intro once it has scrolled in.
PLAYER_KEYS = [("Home", "Home", False, False, False), ("End", "End", False, False, False)]

# A key dispatched at `target` (an expression): [taken from the browser, keys
# the player queued or read because of it].
DISPATCH = """(() => {
    const p = %s;
    const [key, code, shiftKey, ctrlKey, altKey] = %s;
    const before = p.keys.length + p.keysTaken;
    const e = new KeyboardEvent('keydown', {key, code, shiftKey, ctrlKey, altKey, bubbles: true,
                                            cancelable: true, composed: true});
    (%s).dispatchEvent(e);
    return [e.defaultPrevented, p.keys.length + p.keysTaken - before];
})()"""

SCREEN = "%s.shadowRoot.querySelector('.screen')"

TOUCH_LABELS = ["\u2190", "\u2191", "\u2193", "\u2192", "PgUp", "PgDn", "Home", "End", "Enter",
                "Esc", "B", "T"]


# A menu over a picture with blinking stars in a few rows, the stars two
# cells apart or side by side: [column, row] of each, 0-based.
BLINK_STARS = [(3, 2), (20, 2), (21, 2), (20, 3), (21, 3), (70, 20)]
# What a blink phase of them draws: x, y, width and height of each block of
# neighbouring stars, in pixels.
BLINK_RECTS = [[27, 32, 9, 16], [180, 32, 18, 32], [630, 320, 9, 16]]


def key_json(key):
    import json
    return json.dumps(list(key))


def dispatch(browser, player, key, target):
    return browser.evaluate(DISPATCH % (player, key_json(key), target))


def ax_nodes(browser):
    """Chromium's accessibility tree: [role, name, text of the node's own static text]."""
    browser.call("Accessibility.enable")
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    out = []
    for node in nodes:
        if node.get("ignored"):
            continue
        role = node.get("role", {}).get("value", "")
        name = node.get("name", {}).get("value", "")
        out.append((role, name, node))
    return out


def static_texts(nodes):
    return [name for role, name, _ in nodes if role == "StaticText"]


def shadow(player, selector):
    return "%s.shadowRoot.querySelector('%s')" % (player, selector)


def screen_picture(browser, box, path):
    """The pixels of the page's box [left, top, width, height] as the browser
    shows them (a screenshot), RGBA."""
    left, top, width, height = box
    shot = browser.call("Page.captureScreenshot", {"format": "png", "clip": {
        "x": left, "y": top, "width": width, "height": height, "scale": 1}})
    with open(path, "wb") as out:
        out.write(base64.b64decode(shot["data"]))
    return read_png(path)[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the native build folder")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="cellshow-page-test-")
    suite = Suite(build, work)
    sample = os.path.join(build, "sample", "SAMPLE.DAT")
    demo = os.path.join(build, "demo", "DEMO.DAT")
    server, base = serve(work)
    browser = Browser()
    firefox = Firefox() if find_firefox() else None
    if not firefox:
        print("firefox-esr is not installed (scripts/setup test): chromium only", flush=True)
    try:
        site = suite.web_page(sample, "sample")
        suite.web_page(demo, "demo")
        shutil.copy(demo, site)
        with open(os.path.join(site, "embedded.html"), "w") as page:
            page.write('<!DOCTYPE html><meta charset="utf-8"><title>Embedded</title>'
                       '<cellshow-player id="one" src="SAMPLE.DAT"></cellshow-player>'
                       '<input id="field"><cellshow-player id="two" src="DEMO.DAT">'
                       '</cellshow-player><script src="cellshow-player.js"></script>')
        with open(os.path.join(site, "search.html"), "w") as page:
            page.write('<!DOCTYPE html><meta charset="utf-8"><title>A search</title>'
                       '<input id="search" autofocus><div style="height: 3000px"></div>'
                       '<cellshow-player src="SAMPLE.DAT"></cellshow-player>'
                       '<script src="cellshow-player.js"></script>')
        with open(os.path.join(site, "asks.html"), "w") as page:
            page.write('<!DOCTYPE html><meta charset="utf-8"><title>Asks</title>'
                       '<input id="search"><cellshow-player src="SAMPLE.DAT" autofocus>'
                       '</cellshow-player><script src="cellshow-player.js"></script>')

        # A check that runs in chromium and, where it is installed, firefox.
        def both(title, check):
            suite.check(title, lambda: check(browser))
            if firefox:
                suite.check("firefox: " + title, lambda: check(firefox))

        def own_page_keys(browser):
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            for target in (SCREEN % PLAYER, "document.body"):
                for key in BROWSER_KEYS:
                    taken, queued = dispatch(browser, PLAYER, key, target)
                    if taken or queued:
                        raise Failure("%s at %s: taken %s, %d keys for the player"
                                      % (key, target, taken, queued))
                for key in PLAYER_KEYS:
                    taken, queued = dispatch(browser, PLAYER, key, target)
                    if not taken or queued != 1:
                        raise Failure("the player's %s at %s: taken %s, %d keys for it"
                                      % (key[0], target, taken, queued))

        both("own page: the browser's keys stay its own, the player's anywhere", own_page_keys)

        def embedded_keys_and_tab(browser):
            browser.open(base + "sample/embedded.html")
            one = "document.getElementById('one')"
            two = "document.getElementById('two')"
            for player in (one, two):
                browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()"
                                 % player, what="the first picture")
            suite.player = one
            try:
                tab_through(browser, one)
            finally:
                suite.player = PLAYER

        def tab_through(browser, one):
            suite.wait_idle(browser)
            for key in PLAYER_KEYS:
                taken, queued = dispatch(browser, one, key, "document.body")
                if taken or queued:
                    raise Failure("embedded: %s typed on the page went to the player (taken %s)"
                                  % (key[0], taken))
                taken, queued = dispatch(browser, one, key, SCREEN % one)
                if not taken or queued != 1:
                    raise Failure("embedded: %s typed at the player: taken %s, %d keys"
                                  % (key[0], taken, queued))
            # Tab and Shift-Tab as a keyboard types them move the focus on.
            browser.evaluate("%s.focus()" % (SCREEN % one))
            browser.press("Tab", "Tab", key_code=9)
            if browser.evaluate("document.activeElement.id") != "field":
                raise Failure("Tab from the first player: the focus is on %r, not the field"
                              % browser.evaluate("document.activeElement.outerHTML.slice(0, 60)"))
            browser.press("Tab", "Tab", key_code=9)
            browser.press("Tab", "Tab", key_code=9, modifiers=8)  # Shift
            if browser.evaluate("document.activeElement.id") != "field":
                raise Failure("Tab then Shift-Tab did not come back to the field")
            browser.press("Tab", "Tab", key_code=9, modifiers=8)
            if browser.evaluate("document.activeElement.id + ' ' + (document.activeElement"
                                ".shadowRoot.activeElement === %s)" % (SCREEN % one)) != "one true":
                raise Failure("Shift-Tab from the field did not reach the first player")

        both("embedded: the page's keys stay the page's; Tab and Shift-Tab move on", embedded_keys_and_tab)

        def focus_stays(browser):
            browser.open(base + "sample/search.html")
            browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()" % PLAYER,
                             what="the first picture")
            suite.wait_idle(browser)
            where = browser.evaluate("[document.activeElement.id, window.scrollY]")
            if where != ["search", 0]:
                raise Failure("the page's autofocus field: focus on %r, scrolled %s px"
                              % (where[0], where[1]))
            browser.open(base + "sample/asks.html")
            browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()" % PLAYER,
                             what="the first picture")
            if browser.evaluate("document.activeElement.tagName") != "CELLSHOW-PLAYER":
                raise Failure("a player that asks for autofocus does not have the focus")

        both("focus: the page's autofocus field keeps it; autofocus asked takes it", focus_stays)

        def screen_reader():
            suite.open_page(browser, base + "demo/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["enter"])
            suite.wait_idle(browser)
            nodes = ax_nodes(browser)
            label = browser.evaluate("%s.getAttribute('label')" % PLAYER)
            if not any(role == "application" and name == label for role, name, _ in nodes):
                raise Failure("no application named %r: %s" % (
                    label, sorted({(r, n) for r, n, _ in nodes if r not in ("StaticText",
                                                                            "InlineTextBox")})))
            texts = static_texts(nodes)
            for want in ("\u25ba A tour of cellshow", "Gallery", "Colour codes"):
                if not any(want in text for text in texts):
                    raise Failure("the menu's %r is not in the accessibility tree" % want)
            said = shadow(PLAYER, ".said") + ".textContent"
            suite.type_keys(browser, ["down"])
            suite.wait_idle(browser)
            if browser.evaluate(said) != "\u25ba Gallery":
                raise Failure("after Down the player says %r" % browser.evaluate(said))
            if "\u25ba Gallery" not in static_texts(ax_nodes(browser)):
                raise Failure("the selected item is not in the accessibility tree")
            suite.type_keys(browser, ["up", "enter"])
            suite.wait_idle(browser, timeout=30)
            suite.type_keys(browser, ["home"])  # the tour scrolls in to its end
            suite.wait_idle(browser)
            rows = "%s.screenRows.map(r => r.trim())" % PLAYER
            before = browser.evaluate(rows)
            suite.type_keys(browser, ["down"])
            suite.wait_idle(browser)
            after = browser.evaluate(rows)
            lines = browser.evaluate(said).split("\n")
            new = [r for r in after if r and r not in before]
            if not new or lines != new:
                raise Failure("a page's row scrolled in: said %r, new rows %r" % (lines, new))

        suite.check("a screen reader: the player, a menu, the selection, a page's rows",
                    screen_reader)

        def blink_phases(browser):
            # Each phase draws the blinking cells alone; the canvas must
            # still be the native player's picture of that frame.
            suite.open_page(browser, base + "blink/index.html")
            suite.wait_idle(browser)
            for phase in range(2):
                frame = browser.evaluate("%s.lastDrawFrame" % PLAYER)
                browser.wait_for("%s.lastDrawFrame !== %d" % (PLAYER, frame), timeout=5,
                                 what="a blink phase drawn")
                rects = browser.evaluate("%s.lastDrawRects" % PLAYER)
                if rects != BLINK_RECTS:
                    raise Failure("a blink phase drew %r, not the blinking cells %r"
                                  % (rects, BLINK_RECTS))
                suite.compare_now(browser, blink_data, [], "blink-phase-%d" % phase)

        blink_data = blinking_stars_show(suite, os.path.join(work, "blink-source"),
                                         lambda col, row: (col, row) in BLINK_STARS)
        suite.web_page(blink_data, "blink")
        both("a blink phase draws only the blinking cells, and its picture is exact", blink_phases)

        def blink_on_screen():
            # What the browser shows, not only what the canvas holds: the
            # canvas hands its changes to the compositor itself, so the
            # screen is read back, each shot one phase's exact picture and
            # both phases seen.
            suite.open_page(browser, base + "blink/index.html")
            suite.wait_idle(browser)
            browser.evaluate("%s.blur()" % (SCREEN % PLAYER))  # no focus ring over the picture
            phases = {suite.reference(blink_data, [], frame)[0]: name
                      for frame, name in ((0, "shown"), (16, "hidden"))}
            box = browser.evaluate("(() => { const r = %s.getBoundingClientRect(); "
                                   "return [r.left, r.top, r.width, r.height]; })()"
                                   % shadow(PLAYER, "canvas"))
            seen = set()
            for shot in range(12):
                picture = screen_picture(browser, box, os.path.join(work, "blink-shot.png"))
                if picture not in phases:
                    suite.same_picture("blink-shot-%d" % shot, picture, next(iter(phases)))
                seen.add(phases[picture])
                time.sleep(0.1)
            if len(seen) != 2:
                raise Failure("in 12 shots over 1.2 s the screen showed only the %s phase"
                              % seen.pop())

        suite.check("a blink phase on the screen is the native picture of its phase",
                    blink_on_screen)

        def fetched_once(file):
            # What the page's head began is what the player takes: the file
            # is fetched once.
            suite.open_page(browser, base + "sample/index.html")
            fetched = browser.evaluate(
                "performance.getEntriesByType('resource').filter("
                "e => e.name.endsWith('/%s')).length" % file)
            if fetched != 1:
                raise Failure("%s was fetched %s times, not once" % (file, fetched))

        # The sample's player on a page whose head sets `variable` to `early`.
        def early_page(name, variable, early):
            with open(os.path.join(site, name + ".html"), "w") as page:
                page.write('<!DOCTYPE html><meta charset="utf-8"><title>Early</title>'
                           '<script>window.%s = %s;</script>'
                           '<cellshow-player src="SAMPLE.DAT"></cellshow-player>'
                           '<script src="cellshow-player.js"></script>' % (variable, early))
            suite.open_page(browser, base + "sample/%s.html" % name)

        def early_compile():
            fetched_once("cellshow-player.wasm")
            # Without it, or where it failed, the player compiles the bytes.
            for name, early in (("early-none", "undefined"), ("early-null", "Promise.resolve(null)"),
                                ("early-failed", "Promise.reject(new Error('no'))")):
                early_page(name, "cellshowPlayerWasm", early)

        suite.check("the module compiled as the page loads, or else from its bytes", early_compile)

        def early_data():
            fetched_once("SAMPLE.DAT")
            # Without it, where it failed, or where it read another address,
            # the player fetches its own file.
            other = "Promise.resolve({url: new URL('OTHER.DAT', location.href).href, " \
                    "bytes: new Uint8Array([1, 2, 3]).buffer})"
            for name, early in (("data-none", "undefined"), ("data-null", "Promise.resolve(null)"),
                                ("data-failed", "Promise.reject(new Error('no'))"),
                                ("data-other", other)):
                early_page(name, "cellshowPlayerData", early)
                played = browser.evaluate("[%s.getAttribute('state'), %s.data.bytes.length]"
                                          % (PLAYER, PLAYER))
                if played != ["playing", os.path.getsize(sample)]:
                    raise Failure("%s: the player is %s with %s bytes, not playing the %d of "
                                  "SAMPLE.DAT" % (name, played[0], played[1],
                                                  os.path.getsize(sample)))

        suite.check("the data file read as the page loads, or else fetched by the player",
                    early_data)

        def defined_once_begun_done():
            # Until what the head began is done, the player is not set up
            # and the page's picture of it shows; then it plays.
            with open(os.path.join(site, "held.html"), "w") as page:
                page.write('<!DOCTYPE html><meta charset="utf-8"><title>Held</title>'
                           '<script>window.cellshowPlayerWasm = new Promise('
                           '(done) => { window.compiled = done; });'
                           'window.cellshowPlayerData = Promise.resolve(null);</script>'
                           '<cellshow-player src="SAMPLE.DAT"><img src="preview.png" width="720" '
                           'height="400"></cellshow-player><script src="cellshow-player.js">'
                           '</script>')
            browser.open(base + "sample/held.html")
            browser.wait_for("document.readyState === 'complete'")
            time.sleep(0.5)
            held = browser.evaluate("[!!customElements.get('cellshow-player'), !!%s.shadowRoot, "
                                    "%s.querySelector('img').getBoundingClientRect().width]"
                                    % (PLAYER, PLAYER))
            if held != [False, False, 720]:
                raise Failure("with the compile not done: defined, set up, picture width %r"
                              % held)
            browser.evaluate("window.compiled(null)")
            browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()" % PLAYER,
                             what="the first picture once the compile is done")

        suite.check("the player set up once the page's early compile and read are done, its "
                    "picture shown till then", defined_once_begun_done)

        def report_alert():
            data = suite.broken_page(sample)
            suite.open_page(browser, base + "broken-page/index.html")
            state = suite.wait_idle(browser)
            report = suite.report_line(browser)
            if state[0] != "ended" or not report:
                raise Failure("the broken file did not end with a report (state %s)" % state[0])
            alerts = [node for role, _, node in ax_nodes(browser) if role == "alert"]
            if not alerts:
                raise Failure("the report is no alert")
            texts = static_texts(ax_nodes(browser))
            if report not in texts:
                raise Failure("the report %r is not in the accessibility tree" % report)
            end = browser.evaluate("[%s.textContent, %s.hidden]" % (
                shadow(PLAYER, ".damaged"), shadow(PLAYER, ".again")))
            if end != ["SAMPLE.DAT is damaged: the player could not read all of it.", True]:
                raise Failure("at the end of the broken file: %r" % (end,))

        suite.check("a broken file: the report an alert, damaged said, no play again",
                    report_alert)

        def end_below(browser):
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            for _ in range(3):
                suite.type_keys(browser, ["esc"])
                state = suite.wait_idle(browser)
            if state[0] != "ended":
                raise Failure("the sample did not end after three Esc")
            boxes = browser.evaluate("""(() => {
                const box = (e) => { const r = e.getBoundingClientRect();
                                     return [r.top, r.bottom, r.width, r.height]; };
                return [box(%s), box(%s), %s.hidden, %s.textContent];
            })()""" % (shadow(PLAYER, "canvas"), shadow(PLAYER, ".again"),
                       shadow(PLAYER, ".again"), shadow(PLAYER, ".damaged")))
            canvas, again, hidden, damaged = boxes
            if hidden or again[2] == 0 or damaged:
                raise Failure("a clean end: play again hidden %s, %r said" % (hidden, damaged))
            if again[0] < canvas[1]:
                raise Failure("play again at %.0f px, over the picture (its bottom %.0f px)"
                              % (again[0], canvas[1]))
            browser.screenshot(os.path.join(work, "end-%s.png" % getattr(browser, "name", "chromium")))

        both("the end of a run: play again below the last picture", end_below)

        def mouse(kind, x, y, button="left", **extra):
            params = {"type": kind, "x": x, "y": y, "button": button, "clickCount": 1}
            params.update(extra)
            browser.call("Input.dispatchMouseEvent", params)

        def cell_point(column, row):
            return browser.evaluate("""(() => {
                const r = %s.getBoundingClientRect();
                return [r.left + (%d + 0.5) * r.width / 80, r.top + (%d + 0.5) * r.height / 25];
            })()""" % (shadow(PLAYER, "canvas"), column, row))

        def click_cell(column, row, button="left"):
            x, y = cell_point(column, row)
            mouse("mousePressed", x, y, button)
            mouse("mouseReleased", x, y, button)
            return x, y

        def demo_menu():
            """The demo's first menu, its highlight seen moving: the row of
            Settings and the highlight's first column."""
            suite.open_page(browser, base + "demo/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["enter", "down"])
            suite.wait_idle(browser)
            row = browser.evaluate("%s.screenRows.findIndex(r => r.includes('Settings'))"
                                   % PLAYER)
            return row, browser.evaluate("%s.highlight[1]" % PLAYER)

        def mouse_as_keys():
            row, first = demo_menu()
            # A click on a label two below the highlight walks it there; a
            # second click chooses it.
            click_cell(first + 4, row)
            suite.wait_idle(browser)
            said = browser.evaluate(shadow(PLAYER, ".said") + ".textContent")
            if said != "\u25ba Settings":
                raise Failure("after a click on Settings the player says %r" % said)
            suite.compare_now(browser, demo, ["enter", "down", "down", "down"], "click-walk")
            click_cell(first + 4, row)
            suite.compare_now(browser, demo, ["enter", "down", "down", "down", "enter"],
                              "click-choose")
            # The wheel: Shift for a windowful; a right click is Esc.
            suite.open_page(browser, base + "sample/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["home"])
            suite.wait_idle(browser)
            x, y = cell_point(40, 12)
            mouse("mouseWheel", x, y, button="none", deltaX=0, deltaY=100, modifiers=8)
            suite.compare_now(browser, sample, ["home", "pgdn"], "wheel-pgdn")
            mouse("mouseWheel", x, y, button="none", deltaX=0, deltaY=-100)
            suite.compare_now(browser, sample, ["home", "pgdn", "up"], "wheel-up")
            click_cell(40, 12, button="right")
            suite.compare_now(browser, sample, ["home", "pgdn", "up", "esc"], "right-click-esc")

        suite.check("the mouse as keys: a click walks to a label and chooses it, the wheel, "
                    "a right click", mouse_as_keys)

        def click_menu_just_drawn():
            # No key has moved the bar yet: the click walks it from where it
            # stands, and a second click chooses.
            suite.open_page(browser, base + "demo/index.html")
            suite.wait_idle(browser)
            suite.type_keys(browser, ["enter"])
            suite.wait_idle(browser)
            rows = browser.evaluate("%s.screenRows" % PLAYER)
            row = next(i for i, r in enumerate(rows) if "Colour codes" in r)
            column = rows[row].index("Colour codes") + 2
            click_cell(column, row)
            suite.compare_now(browser, demo, ["enter", "down", "down"], "fresh-click-walk")
            click_cell(column, row)
            suite.wait_idle(browser)
            # Its labels take random colours as they are drawn: its words are
            # the same in every run.
            rows = browser.evaluate("%s.screenRows.map(r => r.trim())" % PLAYER)
            if not any("Colour codes" in r for r in rows[:6]) or \
                    not any("Random foreground" in r for r in rows):
                raise Failure("the second click did not open the colour codes menu: %r" % rows)

        suite.check("a click on a menu just drawn selects the label, a second chooses it",
                    click_menu_just_drawn)

        def tap(label):
            box = browser.evaluate("""(() => {
                const b = [...%s.querySelectorAll('button')].find(b => b.textContent === '%s');
                b.scrollIntoView({inline: 'center'});
                const r = b.getBoundingClientRect();
                return [r.x + r.width / 2, r.y + r.height / 2];
            })()""" % (shadow(PLAYER, ".touch"), label))
            point = [{"x": box[0], "y": box[1]}]
            browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
            browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

        def phone():
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
            browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            try:
                # A tap on a label two below the highlight walks it there, one
                # key a picture (the browser's click after it is no second
                # one); a long press on it is a tap too, and chooses it.
                row, first = demo_menu()
                x, y = cell_point(first + 4, row)
                # A sideways drag first, which the browser takes for its own
                # pan: no key, and no finger left behind to spoil the tap.
                browser.call("Input.dispatchTouchEvent",
                             {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                for dx in (10, 20, 40, 60, 0):
                    browser.call("Input.dispatchTouchEvent",
                                 {"type": "touchMove", "touchPoints": [{"x": x + dx, "y": y}]})
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                browser.call("Input.dispatchTouchEvent",
                             {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                suite.wait_idle(browser)
                said = browser.evaluate(shadow(PLAYER, ".said") + ".textContent")
                if said != "\u25ba Settings":
                    raise Failure("after a tap on Settings the player says %r" % said)
                walked = ["enter", "down", "down", "down"]
                suite.compare_now(browser, demo, walked, "phone-tap-walk")
                browser.call("Input.dispatchTouchEvent",
                             {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                time.sleep(1.5)
                # A phone's browser offers its menu for a held finger; this
                # emulation does not, so its event is made here as a phone sends it.
                browser.evaluate("%s.dispatchEvent(new PointerEvent('contextmenu', {pointerType: "
                                 "'touch', bubbles: true, cancelable: true, composed: true}))"
                                 % shadow(PLAYER, ".screen"))
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                suite.compare_now(browser, demo, walked + ["enter"], "phone-long-press")
                suite.open_page(browser, base + "sample/index.html")
                suite.wait_idle(browser)
                keys = browser.evaluate("""[...%s.querySelectorAll('button')].map(b => {
                    const r = b.getBoundingClientRect();
                    return [b.textContent, r.top, r.width, r.height];
                })""" % shadow(PLAYER, ".touch"))
                if [k[0] for k in keys] != TOUCH_LABELS:
                    raise Failure("touch keys %r, not %r" % ([k[0] for k in keys], TOUCH_LABELS))
                small = [k for k in keys if k[2] < 44 or k[3] < 44]
                rows = {round(k[1]) for k in keys}
                if small or len(rows) != 1:
                    raise Failure("touch keys smaller than 44x44 %r, in %d rows" % (small, len(rows)))
                browser.screenshot(os.path.join(work, "phone.png"))
                # Home and PgDn at the intro, tapped.
                for label in ("Home", "PgDn"):
                    tap(label)
                    suite.wait_idle(browser)
                suite.compare_now(browser, sample, ["home", "pgdn"], "phone-home-pgdn")
                # A swipe up of three rows' height is three Downs; a two-finger tap Esc.
                x, y, row_height = browser.evaluate("""(() => {
                    const r = %s.getBoundingClientRect();
                    return [r.left + r.width / 2, r.top + r.height * 0.8, r.height / 25];
                })()""" % shadow(PLAYER, "canvas"))
                browser.call("Input.dispatchTouchEvent",
                             {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                for step in range(1, 7):
                    browser.call("Input.dispatchTouchEvent", {
                        "type": "touchMove",
                        "touchPoints": [{"x": x, "y": y - step * row_height * 3.5 / 6}]})
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                keys = ["home", "pgdn", "down", "down", "down"]
                suite.compare_now(browser, sample, keys, "phone-swipe")
                two = [{"x": x - 40, "y": y, "id": 1}, {"x": x + 40, "y": y, "id": 2}]
                browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": two})
                browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                suite.compare_now(browser, sample, keys + ["esc"], "phone-two-finger-tap")
            finally:
                browser.call("Emulation.setTouchEmulationEnabled", {"enabled": False})
                browser.call("Emulation.clearDeviceMetricsOverride")

        suite.check("a phone 390 px wide: every key in one row of 44x44 targets; swipe, "
                    "two-finger tap; a drag the browser takes, a tap and a long press on a label",
                    phone)

        def from_disk(browser):
            # Chromium fetches nothing from file://; firefox fetches from the
            # page's own folder and plays. Either plays or says what to do.
            browser.open("file://" + os.path.join(site, "index.html"))
            state = browser.wait_for(
                "(() => { const p = %s; const s = p && p.getAttribute('state'); "
                "return (s === 'failed' || (s === 'playing' && p.drawCount > 0)) && s; })()"
                % PLAYER, what="the folder page to play or fail from disk")
            if state == "playing":
                if getattr(browser, "name", "chromium") == "chromium":
                    raise Failure("chromium played a folder page from disk")
                return
            line = suite.report_line(browser)
            if "serve its folder" not in line or "--single-file" not in line:
                raise Failure("a folder page from disk says %r" % line)
            shown = browser.evaluate("(() => { const i = %s.querySelector('img'); "
                                     "return [i.naturalWidth, i.getBoundingClientRect().width]; })()"
                                     % PLAYER)
            if shown[0] != 720 or shown[1] == 0:
                raise Failure("the preview in its place: %r" % (shown,))

        both("a folder page opened from disk: serve it or make it one file", from_disk)

        def preview_without_scripts():
            browser.call("Emulation.setScriptExecutionDisabled", {"value": True})
            try:
                browser.open(base + "sample/index.html")
                shown = browser.wait_for(
                    "(() => { const i = document.querySelector('cellshow-player img'); "
                    "return i && i.complete && [i.naturalWidth, i.naturalHeight, "
                    "document.body.innerText.trim()]; })()", what="the preview")
                if shown[:2] != [720, 400] or shown[2]:
                    raise Failure("without scripts: picture %r, words %r" % (shown[:2], shown[2]))
                browser.screenshot(os.path.join(work, "no-scripts.png"))
            finally:
                browser.call("Emulation.setScriptExecutionDisabled", {"value": False})

        suite.check("the preview picture before the player runs", preview_without_scripts)
    finally:
        browser.close()
        if firefox:
            firefox.close()
        server.shutdown()
        if not args.keep and suite.failed == 0:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("scratch folder kept: %s" % work)
    print("%d passed, %d failed" % (suite.passed, suite.failed))
    return 0 if suite.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
