#!/usr/bin/env python3
"""The web player's figures, measured in Debian's chromium, headless.

  bench/web_measure.py --build BUILD_DIR [--runs N] [--player-dir DIR] [--breakdown N]

- the size of each part of the page `cellshow web` writes for the demo, and
  of the one-file page;
- start-up: from the start of the page's navigation to the first picture on
  the canvas, median of N loads (the page served from 127.0.0.1, and the
  one-file page opened from disk), beside a page that only draws the
  preview picture from its PNG onto a canvas, the floor to compare with;
  the two pages load in turns, so that a machine busy with other work
  slows both alike, and the ratio of each turn is given too;
- with --breakdown N: where the player page's start-up goes, the median
  moment of each step from the start of navigation over N more loads, seen
  through hooks the tool puts into the page (its fetches, the module's
  compile and instance, the element's steps, the canvas's first put and
  the frame after it): the hooks cost a little, so these loads are not
  counted in the figures above;
- the tab's processor time while the player waits at a menu (its renderer
  processes and the GPU process, from /proc, over 10 s), and chromium's own
  count of the page's task time over the same span, beside a page that only
  changes one cell of a canvas at a blink phase's pace, the floor for a
  blinking screen;
- frame pacing: the intervals between the canvas's updates while the demo's
  tour scrolls in and while a palette fades.
The build needs CELLSHOW_WEB_PLAYER=ON (scripts/test's build has it).
--player-dir: the web player's two files from another build (to measure one
version beside another with the same tool and browser).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser  # noqa: E402
from browser_test import PLAYER, Suite, blinking_stars_show, serve  # noqa: E402


# A page that draws the preview, the same picture as the player's first,
# from its PNG onto a canvas: what a first picture costs at the least.
PNG_PAGE = """<!DOCTYPE html><meta charset="utf-8"><title>PNG</title>
<canvas width="720" height="400"></canvas><script>
const image = new Image();
image.src = 'preview.png';
image.decode().then(() => {
  document.querySelector('canvas').getContext('2d').drawImage(image, 0, 0);
  window.firstDrawTime = performance.now();
});
</script>"""


# A page that changes one cell of a canvas as often as a blink phase turns
# (every 16 frames of 70.086 Hz): what any picture changing at that pace
# costs the browser at the least, its frames, whatever draws them.
BLINK_FLOOR_PAGE = """<!DOCTYPE html><meta charset="utf-8"><title>Blink floor</title>
<style>body { margin: 0; background: #000; }</style>
<canvas width="720" height="400"></canvas><script>
const context = document.querySelector('canvas').getContext('2d', {alpha: false});
const cell = new ImageData(9, 16);
window.drawCount = 0;
function Phase() {
  cell.data.fill(window.drawCount % 2 ? 0 : 255);
  context.putImageData(cell, 27, 32);
  ++window.drawCount;
  setTimeout(Phase, 16 * 1000 / 70.086);
}
Phase();
</script>"""


# Put into every page before its own scripts, for --breakdown: the moment
# of each step, first time only, in window.cellshowSteps (performance.now(),
# from the start of navigation).
BREAKDOWN_HOOKS = r"""
(() => {
  const steps = window.cellshowSteps = {};
  const mark = (name) => { if (!(name in steps)) steps[name] = performance.now(); };
  const fileOf = (url) => String(url instanceof Request ? url.url : url).split('/').pop();
  const pageFetch = window.fetch;
  window.fetch = function (url, ...rest) {
    const file = fileOf(url);
    mark('fetch called: ' + file);
    const answer = pageFetch.call(this, url, ...rest);
    answer.then((response) => {
      mark('response in the page: ' + file);
      const read = response.arrayBuffer.bind(response);
      response.arrayBuffer = () => read().then((bytes) => {
        mark('bytes in the page: ' + file);
        return bytes;
      });
    }, () => {});
    return answer;
  };
  const compileStreaming = WebAssembly.compileStreaming;
  WebAssembly.compileStreaming = function (...args) {
    const compiled = compileStreaming.apply(this, args);
    compiled.then(() => mark('module compiled'), () => {});
    return compiled;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    mark('instantiate called');
    const made = instantiate.apply(this, args);
    made.then(() => mark('module instantiated'), () => {});
    return made;
  };
  const define = customElements.define.bind(customElements);
  customElements.define = (name, element) => {
    mark('element defined (its script run)');
    for (const method of ['connectedCallback', 'Play']) {
      const original = element.prototype[method];
      element.prototype[method] = function (...args) {
        mark(method + ' begun');
        const result = original.apply(this, args);
        if (!(result instanceof Promise)) mark(method + ' returned');
        return result;
      };
    }
    return define(name, element);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const first = !('first putImageData begun' in steps);
    mark('first putImageData begun');
    const result = put.apply(this, args);
    mark('first putImageData done');
    if (first) requestAnimationFrame(() => mark('the frame after it (the canvas painted)'));
    return result;
  };
})();
"""


def breakdown(browser, address, loads):
    """The median moment of each step of the player page's start-up, with
    the page's own resource timings, over `loads` hooked loads."""
    hook = browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": BREAKDOWN_HOOKS})
    moments = {}
    try:
        for _ in range(loads):
            browser.open(address)
            browser.wait_for("(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER)
            time.sleep(0.2)
            seen = browser.evaluate("""(() => {
              const seen = Object.assign({}, window.cellshowSteps);
              const page = performance.getEntriesByType('navigation')[0];
              seen['page: response in'] = page.responseEnd;
              seen['page: parsed (domInteractive)'] = page.domInteractive;
              for (const entry of performance.getEntriesByType('resource')) {
                const file = entry.name.split('/').pop();
                seen['asked for: ' + file] = entry.startTime;
                seen['all its bytes in (network): ' + file] = entry.responseEnd;
              }
              seen['first picture (firstDrawTime)'] = %s.firstDrawTime;
              return seen;
            })()""" % PLAYER)
            for name, at in seen.items():
                moments.setdefault(name, []).append(at)
    finally:
        browser.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hook["identifier"]})
    print("== where the player page's start-up goes (median ms from navigation start, "
          "%d hooked loads)" % loads)
    for name, at in sorted(moments.items(), key=lambda item: statistics.median(item[1])):
        print("  %7.1f  %s" % (statistics.median(at), name))


def blinking_menu(suite, tool, player_dir):
    """A menu over a picture with blinking stars spread over its rows: the
    page of it, and its folder's name under the work folder."""
    data = blinking_stars_show(suite, os.path.join(suite.work, "blink-source"),
                               lambda col, row: (row * 7 + col) % 13 == 0)
    command = [tool, "web", data, "-o", os.path.join(suite.work, "blink")]
    if player_dir:
        command += ["--player-dir", player_dir]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return "blink"


def cpu_seconds(browser_pid, kind):
    """Processor time of this browser's processes of one --type (renderer:
    the tab's, gpu-process: its drawing)."""
    parents, times, renderers = {}, {}, set()
    wanted = b"--type=" + kind.encode()
    ticks = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                # Chromium's children rewrite their arguments into one
                # string: the whole of it is searched, not its parts.
                command = f.read()
        except OSError:
            continue
        parents[int(pid)] = int(fields[1])
        times[int(pid)] = (int(fields[11]) + int(fields[12])) / ticks
        if wanted in command:
            renderers.add(int(pid))

    def ours(pid):
        while pid in parents and pid > 1:
            if pid == browser_pid:
                return True
            pid = parents[pid]
        return False

    return sum(times[pid] for pid in renderers if ours(pid))


def task_seconds(browser):
    metrics = browser.call("Performance.getMetrics")["metrics"]
    return {m["name"]: m["value"] for m in metrics}.get("TaskDuration", 0.0)


def intervals(times):
    return [b - a for a, b in zip(times, times[1:])]


def describe(values):
    values = sorted(values)
    if not values:
        return "none"
    pick = lambda q: values[min(len(values) - 1, int(q * len(values)))]  # noqa: E731
    return "median %.1f ms, 5%% %.1f ms, 95%% %.1f ms, %d intervals" % (
        statistics.median(values), pick(0.05), pick(0.95), len(values))


def idle_figures(browser, what, draws="%s.drawCount" % PLAYER):
    """The tab's processor time over 10 s while the player waits (`draws`:
    the count of canvas updates)."""
    print("== waiting at %s, 10 s" % what)
    browser.call("Performance.enable")
    time.sleep(1)
    pid = browser.process.pid
    cpu_before = {kind: cpu_seconds(pid, kind) for kind in ("renderer", "gpu-process")}
    task_before = task_seconds(browser)
    draws_before = browser.evaluate(draws)
    time.sleep(10)
    cpu_after = {kind: cpu_seconds(pid, kind) for kind in ("renderer", "gpu-process")}
    task_after = task_seconds(browser)
    draws_after = browser.evaluate(draws)
    for kind in ("renderer", "gpu-process"):
        used = cpu_after[kind] - cpu_before[kind]
        print("  %s processes: %.3f s of processor time in 10 s (%.2f %%)" % (kind, used, used * 10))
    print("  the page's tasks (chromium's count): %.4f s; canvas updates: %d"
          % (task_after - task_before, draws_after - draws_before))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--player-dir", help="the web player's files from another build")
    parser.add_argument("--breakdown", type=int, default=0, metavar="N",
                        help="N more loads of the player's page, hooked, to show where its "
                             "start-up goes")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="cellshow-web-measure-")
    suite = Suite(build, work)
    demo = os.path.join(build, "demo", "DEMO.DAT")
    if args.player_dir:
        folder = os.path.join(work, "demo")
        single = os.path.join(work, "single", "show.html")
        for out, extra in ((folder, []), (single, ["--single-file"])):
            subprocess.run([suite.tool, "web", demo, "-o", out, "--player-dir", args.player_dir]
                           + extra, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        folder = suite.web_page(demo, "demo")
        single = suite.web_page(demo, "single", single_file=True)
    print("== size of the page (bytes, before compression)")
    total = 0
    for name in sorted(os.listdir(folder)):
        size = os.path.getsize(os.path.join(folder, name))
        total += size
        print("  %-22s %8d" % (name, size))
    print("  %-22s %8d" % ("all of it", total))
    print("  %-22s %8d" % ("--single-file page", os.path.getsize(single)))
    # The pages to compare with, beside the player's (not counted in its size).
    with open(os.path.join(folder, "png.html"), "w") as page:
        page.write(PNG_PAGE)
    with open(os.path.join(folder, "blink-floor.html"), "w") as page:
        page.write(BLINK_FLOOR_PAGE)

    server, base = serve(work)
    browser = Browser()
    try:
        print("== start-up: navigation start to the first picture on the canvas")
        floor, starts = [], []
        for _ in range(args.runs):
            browser.open(base + "demo/png.html")
            floor.append(browser.wait_for("window.firstDrawTime"))
            time.sleep(0.2)
            browser.open(base + "demo/index.html")
            starts.append(browser.wait_for(
                "(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER))
            time.sleep(0.2)
        print("  the preview's PNG drawn on a canvas: %s (of %d loads: %s)" % (
            describe(floor).split(",")[0], len(floor), " ".join("%.1f" % s for s in floor)))
        print("  the player's page: %s (of %d loads: %s); %.2fx the PNG page" % (
            describe(starts).split(",")[0], len(starts), " ".join("%.1f" % s for s in starts),
            statistics.median(starts) / statistics.median(floor)))
        ratios = sorted(start / png for start, png in zip(starts, floor))
        print("  the player's page over the PNG page loaded just before it: median %.2fx "
              "(quartiles %.2fx and %.2fx)" % (statistics.median(ratios),
                                             ratios[len(ratios) // 4], ratios[3 * len(ratios) // 4]))
        starts = []
        for _ in range(args.runs):
            browser.open("file://" + single)
            starts.append(browser.wait_for(
                "(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER))
            time.sleep(0.2)
        print("  the one-file page from file://: %s (of %d loads: %s)" % (
            describe(starts).split(",")[0], len(starts), " ".join("%.1f" % s for s in starts)))
        if args.breakdown:
            breakdown(browser, base + "demo/index.html", args.breakdown)
        browser.open(base + "demo/index.html")
        browser.wait_for("(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER)

        print("== frame pacing")
        suite.wait_idle(browser)
        clear = "%s.drawTimes.length = 0; %s.presentTimes.length = 0" % (PLAYER, PLAYER)
        taken = "[%s.presentTimes.slice(), %s.drawTimes.slice()]" % (PLAYER, PLAYER)
        browser.evaluate(clear)
        suite.type_keys(browser, ["enter"])  # the intro fades out, the menu fades in
        suite.wait_idle(browser)
        presented, drawn = browser.evaluate(taken)
        print("  fade out and in (each step a retrace and 6 ms: one 70 Hz frame, 14.3 ms):")
        print("    pictures the player presented: %s" % describe(intervals(presented)))
        print("    canvas updates (animation frames): %s" % describe(intervals(drawn)))
        browser.evaluate(clear)
        suite.type_keys(browser, ["enter"])  # the tour: fade, then a scroll-in of 60 rows
        suite.wait_idle(browser, timeout=30)
        presented, drawn = browser.evaluate(taken)
        # Out of the menu, into the tour: 64 + 64 fade steps, then the scroll-in.
        print("  the tour's scroll-in (40 steps, each 25 ms and a retrace: two frames, 28.6 ms):")
        print("    pictures the player presented: %s" % describe(intervals(presented)[-39:]))
        scroll_start = presented[-40]
        print("    canvas updates (animation frames): %s"
              % describe(intervals([t for t in drawn if t >= scroll_start])))
        suite.type_keys(browser, ["esc"])
        suite.wait_idle(browser, timeout=30)

        for what, page in (("the demo's menu", "demo"),
                           ("a menu over blinking stars", blinking_menu(suite, suite.tool,
                                                                        args.player_dir))):
            if page != "demo":
                browser.open(base + page + "/index.html")
                browser.wait_for("(() => { const p = %s; return p && p.firstDrawTime; })()"
                                 % PLAYER)
                suite.wait_idle(browser)
            idle_figures(browser, what)
        browser.open(base + "demo/blink-floor.html")
        browser.wait_for("window.drawCount > 2")
        idle_figures(browser, "a page that changes one cell at the blink's pace (the floor)",
                     "window.drawCount")
    finally:
        browser.close()
        server.shutdown()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
