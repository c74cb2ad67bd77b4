#!/usr/bin/env python3
"""Fade and scroll-in pacing of the web player, measured in Debian's chromium, headless.

  bench/web_pacing.py --build BUILD_DIR [--runs N] [--delays-ms 0,20,50]

For each delay (the presentation's fade_delay_ms and scroll_delay_ms both set
to it): a fade out and in (128 steps, each a retrace and the delay) when the
intro closes, and a scroll-in of a 104-row page (80 steps, each the delay and
a retrace). Timed from the page's clock: from just before the key to the
last picture the player presented; the intervals between those pictures
give the frames a step (in frames of the VGA's 70.086 Hz, 14.268 ms).
Medians of N runs, each on a freshly loaded page.
The build needs CELLSHOW_WEB_PLAYER=ON.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser  # noqa: E402
from browser_test import PLAYER, Suite, serve  # noqa: E402

FRAME_MS = 900 * 449 / 28_322_000 * 1000
PAGE_ROWS = 104


def pacing_show(suite, delay_ms):
    folder = os.path.join(suite.work, "pacing-%d" % delay_ms)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "intro.txt"), "w") as intro:
        intro.write("".join("Intro row %d\n" % row for row in range(1, 26)))
    with open(os.path.join(folder, "page.txt"), "w") as page:
        page.write("".join("Page row %d of %d\n" % (row, PAGE_ROWS) for row in range(1, PAGE_ROWS + 1)))
    with open(os.path.join(folder, "show.toml"), "w") as manifest:
        manifest.write("""
[settings]
fade_delay_ms = %d
scroll_delay_ms = %d
[intro]
picture = "intro.txt"
fade_on_close = true
[[menu]]
name = "main"
[[menu.item]]
label = "Scroll"
column = 1
row = 1
page = "page.txt"
scroll_in = true
[[menu.item]]
label = "Quit"
column = 1
row = 2
action = "quit"
""" % (delay_ms, delay_ms))
    data = os.path.join(folder, "PACING.DAT")
    subprocess.run([suite.tool, "pack", "--quiet", os.path.join(folder, "show.toml"), "-o", data],
                   check=True)
    return suite.web_page(data, "pacing-%d-page" % delay_ms)


def timed(suite, browser, key, timeout):
    """Presses `key`; the ms to the last picture presented, and the presents' intervals."""
    browser.evaluate("%s.presentTimes.length = 0" % PLAYER)
    start = browser.evaluate("performance.now()")
    suite.type_keys(browser, [key])
    suite.wait_idle(browser, timeout=timeout)
    times = browser.evaluate("%s.presentTimes.slice()" % PLAYER)
    intervals = [b - a for a, b in zip(times, times[1:])]
    return times[-1] - start, len(times), statistics.median(intervals)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delays-ms", default="0,20,50")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="cellshow-web-pacing-")
    suite = Suite(build, work)
    delays = [int(d) for d in args.delays_ms.split(",")]
    pages = {d: os.path.relpath(pacing_show(suite, d), work) for d in delays}
    server, base = serve(work)
    browser = Browser()
    print("%-9s %-22s %8s %10s %12s %12s" % ("delay", "what", "pictures", "total ms",
                                              "ms a step", "frames/step"))
    try:
        for delay in delays:
            results = {"fade out and in, 128 steps": [], "scroll-in, 80 steps": []}
            for _ in range(args.runs):
                browser.open(base + pages[delay] + "/index.html")
                browser.wait_for("(() => { const p = %s; return p && p.drawCount > 0; })()" % PLAYER)
                suite.wait_idle(browser)
                results["fade out and in, 128 steps"].append(timed(suite, browser, "enter", 60))
                results["scroll-in, 80 steps"].append(timed(suite, browser, "enter", 60))
            for what, runs in results.items():
                total = statistics.median(r[0] for r in runs)
                count = statistics.median(r[1] for r in runs)
                step = statistics.median(r[2] for r in runs)
                print("%-9s %-22s %8d %10.0f %12.2f %12.2f   (totals: %s)" % (
                    "%d ms" % delay, what, count, total, step, step / FRAME_MS,
                    " ".join("%.0f" % r[0] for r in runs)), flush=True)
    finally:
        browser.close()
        server.shutdown()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
