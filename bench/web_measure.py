#!/usr/bin/env python3
"""The web player's figures, measured in Debian's chromium, headless.

  bench/web_measure.py --build BUILD_DIR [--runs N]

- the size of each part of the page `cellshow web` writes for the demo, and
  of the one-file page;
- start-up: from the start of the page's navigation to the first picture on
  the canvas, median of N loads (the page served from 127.0.0.1, and the
  one-file page opened from disk);
- the tab's processor time while the player waits at a menu (all renderer
  processes, from /proc, over 10 s), and chromium's own count of the page's
  task time over the same span;
- frame pacing: the intervals between the canvas's updates while the demo's
  tour scrolls in and while a palette fades.
The build needs CELLSHOW_WEB_PLAYER=ON (scripts/test's build has it).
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
from browser_test import PLAYER, Suite, serve  # noqa: E402


def renderer_cpu_seconds(browser_pid):
    """Processor time of this browser's renderer processes (the tab's)."""
    parents, times, renderers = {}, {}, set()
    ticks = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().split(b"\0")
        except OSError:
            continue
        parents[int(pid)] = int(fields[1])
        times[int(pid)] = (int(fields[11]) + int(fields[12])) / ticks
        if b"--type=renderer" in command:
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="cellshow-web-measure-")
    suite = Suite(build, work)
    demo = os.path.join(build, "demo", "DEMO.DAT")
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

    server, base = serve(work)
    browser = Browser()
    try:
        print("== start-up: navigation start to the first picture on the canvas")
        starts = []
        for _ in range(args.runs):
            browser.open(base + "demo/index.html")
            starts.append(browser.wait_for(
                "(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER))
            time.sleep(0.2)
        print("  %s (of %d loads: %s)" % (describe(starts).split(",")[0], len(starts),
                                          " ".join("%.0f" % s for s in starts)))
        starts = []
        for _ in range(args.runs):
            browser.open("file://" + single)
            starts.append(browser.wait_for(
                "(() => { const p = %s; return p && p.firstDrawTime; })()" % PLAYER))
            time.sleep(0.2)
        print("  the one-file page from file://: %s (of %d loads: %s)" % (
            describe(starts).split(",")[0], len(starts), " ".join("%.0f" % s for s in starts)))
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

        print("== waiting at a menu, 10 s")
        browser.call("Performance.enable")
        time.sleep(1)
        cpu_before, task_before = renderer_cpu_seconds(browser.process.pid), task_seconds(browser)
        draws_before = browser.evaluate("%s.drawCount" % PLAYER)
        time.sleep(10)
        cpu_after, task_after = renderer_cpu_seconds(browser.process.pid), task_seconds(browser)
        draws_after = browser.evaluate("%s.drawCount" % PLAYER)
        print("  renderer processes: %.3f s of processor time in 10 s (%.2f %%)"
              % (cpu_after - cpu_before, (cpu_after - cpu_before) * 10))
        print("  the page's tasks (chromium's count): %.4f s; canvas updates: %d"
              % (task_after - task_before, draws_after - draws_before))
    finally:
        browser.close()
        server.shutdown()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
