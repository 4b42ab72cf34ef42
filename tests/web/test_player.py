"""The browser build in headless Chromium: the page loads, Escape during the
loading show starts the page afresh, the loading show draws, Enter starts the show with its music, the show's clock follows the
audio, frames at chosen times match the desktop's within the differences
measured for their effects, Escape returns to the form, EndShow shows the
end screen with the party's link, and nothing is logged as an error.

usage: test_player.py WEB_BUILD BRIMLIGHT_TOOL [OUTDIR]
OUTDIR (optional) receives the browser's and the desktop's frames.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Page  # noqa: E402

WIDTH, HEIGHT = 640, 480

# Clock (1/100 s) of the frame, the clock its run starts from (None: the
# frame alone), what it shows, and the largest mean difference per channel
# (0..255) and share of pixels off by more than 24 that it may have against
# the desktop's frame. A run draws every frame from its start at 60 frames a
# second, as brimlight-tool render does, so that particles and trails have
# the same history. The bounds are about twice what was measured; text and
# geometry edges and one-pixel lines make most of the difference.
FRAMES = [
    (300, None, "world: lights, textures, text", 0.8, 0.01),
    (980, None, "blur passes (two texture units, interpolate)", 2.0, 0.01),
    (1490, None, "grid warp of a capture", 0.7, 0.005),
    (2300, None, "zoom echo (repeated captures)", 0.7, 0.008),
    (2800, None, "zoom blur", 1.7, 0.01),
    (3000, None, "camera shake under a beat's zoom blur", 0.9, 0.003),
    (4600, 4259, "particles and trails", 2.2, 0.03),
    (5800, None, "wave grid (lit, textured)", 0.7, 0.002),
    (7870, None, "mosaic cells and contrast glow", 0.6, 0.004),
    (10000, None, "isosurface tunnel (fog, wireframe) under a beat's zoom blur", 3.0, 0.017),
]

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message, flush=True)
    if not condition:
        failures.append(message)


def main():
    web, tool = sys.argv[1], sys.argv[2]
    outdir = sys.argv[3] if len(sys.argv) > 3 else None
    for name in ("index.html", "brimlight.js", "brimlight.wasm"):
        if not os.path.exists(os.path.join(web, name)):
            print("the browser build lacks %s (make web)" % name)
            return 1
    refs = tempfile.mkdtemp(prefix="brim-web-refs-")
    # The desktop's frames, side by side.
    rendering = []
    for clock, _, _, _, _ in FRAMES:
        path = os.path.join(refs, "linux-%05d.png" % clock)
        rendering.append((clock, path, subprocess.Popen(
            [tool, "render", "@main", "--time", "%.2f" % (clock / 100.0), "--size",
             "%dx%d" % (WIDTH, HEIGHT), "-o", path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
    references = {}
    for clock, path, process in rendering:
        if process.wait() != 0:
            print("brimlight-tool render failed at %d" % clock)
            return 1
        references[clock] = open(path, "rb").read()
    end_clock = None
    for line in subprocess.run([tool, "events", "@main"], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) > 3 and fields[3] == "EndShow":
            end_clock = int(fields[0])
    check(end_clock is not None, "the main show has an EndShow event")

    page = Page(web)
    try:
        opened = time.monotonic()
        page.navigate(page.url())
        page.wait_for("window.Module && document.getElementById('status').textContent === ''",
                      120)
        check(True, "the page loads and the player waits for the form (%.1f s)"
              % (time.monotonic() - opened))
        # Escape while the loading show plays: the page starts afresh.
        page.key("Enter", 13)
        page.wait_for("Module.brimTest.swaps > 1", 120, 0.01)
        page.key("Escape", 27)
        page.wait_for("window.Module && Module.brimTest && Module.brimTest.frames === 0 && "
                      "!document.getElementById('setup').hidden && "
                      "document.getElementById('status').textContent === ''", 120)
        check(not page.errors, "Escape during the loading show brings the form back%s"
              % ("" if not page.errors else ": " + "; ".join(page.errors[:3])))
        page.evaluate("document.getElementById('mode').value = '%dx%d'; "
                      "Module.brimTest.keepSwap = true;" % (WIDTH, HEIGHT))

        # Enter: the loading show, then the show with its music.
        page.key("Enter", 13)
        page.wait_for("Module.brimTest.captured !== null", 120)
        colours = page.evaluate("""(function() {
            const p = Module.brimTest.captured.pixels, seen = new Set();
            for (let i = 0; i < p.length; i += 4 * 97) seen.add(p[i] << 16 | p[i + 1] << 8 | p[i + 2]);
            return seen.size; })()""")
        check(colours > 20, "the loading show draws (%d colours in its first frame)" % colours)
        if outdir:
            open(os.path.join(outdir, "web-loading.png"), "wb").write(page.kept_frame_png())
        page.wait_for("Module.brimTest.firstShowFrame !== null", 600, 0.5)
        t = page.evaluate("Module.brimTest")
        print("     open to first loading frame %.2f s, to the show %.2f s (page clock)"
              % (t["firstSwap"] / 1000.0, t["firstShowFrame"] / 1000.0))

        # The clock is the audio's heard position.
        page.pump(1.0)
        first = page.evaluate("[Module.brimTest.clock, Module.brimTest.audioPosition, performance.now()]")
        page.pump(2.0)
        second = page.evaluate("[Module.brimTest.clock, Module.brimTest.audioPosition, performance.now()]")
        advanced = (second[0] - first[0]) / 100.0
        heard = (second[1] or 0) - (first[1] or 0)
        check(first[1] is not None and abs(second[0] / 100.0 - second[1]) < 0.01,
              "the show's clock is the audio position (clock %.2f s, audio %.3f s)"
              % (second[0] / 100.0, second[1] or -1))
        check(heard > 0.5 and abs(advanced - heard) < 0.02,
              "the clock advances with the audio (%.2f s while the audio played %.2f s)"
              % (advanced, heard))

        for clock, since, what, max_mean, max_far in FRAMES:
            page.keep_frame_at(clock, since)
            mean, far = page.compare_kept(references[clock])
            check(mean <= max_mean and far <= max_far,
                  "frame at %d (%s) matches the desktop's: mean %.2f (at most %.1f), "
                  "%.2f%% pixels off (at most %.1f%%)" % (clock, what, mean, max_mean,
                                                          far * 100, max_far * 100))
            if outdir:
                open(os.path.join(outdir, "web-%05d.png" % clock), "wb").write(
                    page.kept_frame_png())
                open(os.path.join(outdir, "linux-%05d.png" % clock), "wb").write(
                    references[clock])

        # Escape leaves the show for the form; Enter plays it again.
        page.key("Escape", 27)
        page.wait_for("Module.brimTest.ended !== null", 30)
        state = page.evaluate("[Module.brimTest.ended, document.getElementById('setup').hidden,"
                              " document.getElementById('canvas').style.display]")
        check(state == ["escape", False, "none"], "Escape returns to the form (%s)" % state)
        frames = page.evaluate("Module.brimTest.frames")
        page.evaluate("Module.brimTest.ended = null")
        page.key("Enter", 13)
        page.wait_for("Module.brimTest.frames > %d + 10" % frames, 60)
        check(True, "Enter plays the show again")

        # EndShow: the end screen with the party's link.
        if end_clock is not None:
            page.evaluate("Module.brimTest.wantClock = %d" % end_clock)
            page.wait_for("Module.brimTest.ended !== null", 30)
            state = page.evaluate("[Module.brimTest.ended, document.getElementById('end').hidden,"
                                  " document.getElementById('partylink').href]")
            check(state[0] == "show" and state[1] is False and state[2].startswith("https://"),
                  "EndShow shows the end screen with the party's link (%s)" % state)

        page.pump(0.5)
        check(not page.errors, "nothing is logged as an error%s"
              % ("" if not page.errors else ": " + "; ".join(page.errors[:5])))
    finally:
        page.close()
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
