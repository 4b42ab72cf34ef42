"""Drives the browser build in headless Chromium through the DevTools protocol
over a pipe (JSON messages ended by a NUL byte, read on fd 3 and written on
fd 4), with the page served from a local HTTP server. Standard library only.
"""
import base64
import http.server
import json
import math
import os
import shutil
import socketserver
import struct
import subprocess
import tempfile
import threading
import time
import zlib


class Page:
    """One Chromium with one page, its console errors collected."""

    def __init__(self, directory, size=(1024, 768)):
        self.directory = directory
        self.server = _serve(directory)
        self.profile = tempfile.mkdtemp(prefix="brim-chromium-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        args = ["chromium", "--headless=new", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--no-first-run",
                "--no-default-browser-check", "--disable-gpu-sandbox", "--disable-dev-shm-usage",
                "--window-size=%d,%d" % size, "about:blank"]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(args, preexec_fn=child_fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.out = to_browser_w
        self.inp = from_browser_r
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.errors = []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")

    def url(self, path="index.html"):
        return "http://127.0.0.1:%d/%s" % (self.server.server_address[1], path)

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.server.shutdown()
        self.server.server_close()
        os.close(self.out)
        os.close(self.inp)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _send(self, message):
        os.write(self.out, json.dumps(message).encode() + b"\0")

    def _read(self, timeout):
        import select
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.inp], [], [], timeout)
            if not ready:
                raise TimeoutError("the browser answered nothing for %.0f s" % timeout)
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note(self, message):
        method = message.get("method", "")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            self.errors.append("console: " + " ".join(
                str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.errors.append("exception: " + d.get("exception", {}).get("description",
                                                                         d.get("text", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            self.errors.append("log: " + params["entry"].get("text", ""))
        self.events.append(message)

    def call(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read(max(0.1, deadline - time.monotonic()))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._note(reply)

    def pump(self, seconds):
        """Takes the browser's events for a while."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            try:
                self._note(self._read(left))
            except TimeoutError:
                return

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout, step=0.1):
        """Waits until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("still false after %.0f s: %s" % (timeout, expression))
            self.pump(step)

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def key(self, name, code):
        """A real key press, which counts as the user's gesture."""
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": name, "code": name, "windowsVirtualKeyCode": code,
                      "nativeVirtualKeyCode": code}
            if kind == "keyDown" and name == "Enter":
                params["text"] = "\r"
            self.call("Input.dispatchKeyEvent", params)

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        return decode_png(base64.b64decode(data))

    def compare_kept(self, png):
        """Compares the frame the page kept with a PNG of the same size, in the
        page: [mean absolute difference per channel (0..255), share of pixels
        whose largest channel difference exceeds 24], alpha ignored."""
        url = "data:image/png;base64," + base64.b64encode(png).decode()
        return self.evaluate("""(async function() {
            const c = Module.brimTest.captured;
            const image = new Image();
            image.src = '%s';
            await image.decode();
            const canvas = document.createElement('canvas');
            canvas.width = c.width; canvas.height = c.height;
            const g = canvas.getContext('2d');
            g.drawImage(image, 0, 0);
            const ref = g.getImageData(0, 0, c.width, c.height).data;
            let total = 0, far = 0;
            for (let y = 0; y < c.height; ++y) {
                const webRow = (c.height - 1 - y) * c.width * 4, refRow = y * c.width * 4;
                for (let x = 0; x < c.width * 4; x += 4) {
                    let worst = 0;
                    for (let k = 0; k < 3; ++k) {
                        const d = Math.abs(c.pixels[webRow + x + k] - ref[refRow + x + k]);
                        total += d;
                        if (d > worst) worst = d;
                    }
                    if (worst > 24) far++;
                }
            }
            const n = c.width * c.height;
            return [total / (3 * n), far / n];
        })()""" % url)

    def kept_frame_png(self):
        """The frame the page kept, as a PNG (for looking at)."""
        url = self.evaluate("""(function() {
            const c = Module.brimTest.captured;
            const canvas = document.createElement('canvas');
            canvas.width = c.width; canvas.height = c.height;
            const g = canvas.getContext('2d');
            const image = g.createImageData(c.width, c.height);
            for (let y = 0; y < c.height; ++y)
                image.data.set(c.pixels.subarray((c.height - 1 - y) * c.width * 4,
                                                 (c.height - y) * c.width * 4), y * c.width * 4);
            for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
            g.putImageData(image, 0, 0);
            return canvas.toDataURL('image/png');
        })()""")
        return base64.b64decode(url.split(",", 1)[1])

    def keep_frame_at(self, clock, since=None, fps=60, timeout=300):
        """Has the show draw its next frame at a chosen clock and keeps it.
        With since (a clock), the frames from there on at fps come first, one
        an animation frame, as brimlight-tool render draws them, so that
        effects with a history (particles, trails) have the same one."""
        clocks = [clock]
        if since is not None:
            first = int(math.ceil(since / 100.0 * fps - 1e-9))
            last = int(round(clock / 100.0 * fps))
            clocks = [int(round(k / float(fps) * 100)) for k in range(first, last + 1)]
            clocks[-1] = clock
        self.evaluate("Module.brimTest.captured = null; Module.brimTest.wantClocks = %s;"
                      % json.dumps(clocks))
        self.wait_for("Module.brimTest.captured !== null", timeout)
        got = self.evaluate("Module.brimTest.captured.clock")
        assert got == clock, (got, clock)

    def frame_at(self, clock, timeout=120):
        """The show's frame drawn at a chosen clock: (width, height, RGBA top row first)."""
        self.evaluate("Module.brimTest.captured = null; Module.brimTest.wantClock = %d;" % clock)
        self.wait_for("Module.brimTest.captured !== null", timeout)
        info = self.evaluate("(function(){const c = Module.brimTest.captured;"
                             "return [c.clock, c.width, c.height];})()")
        got, width, height = info
        assert got == clock, (got, clock)
        encoded = self.evaluate(
            "(function(){const p = Module.brimTest.captured.pixels; let s = '';"
            "for (let i = 0; i < p.length; i += 0x8000)"
            " s += String.fromCharCode.apply(null, p.subarray(i, i + 0x8000));"
            "return btoa(s);})()")
        raw = base64.b64decode(encoded)
        row = width * 4
        flipped = b"".join(raw[(height - 1 - y) * row:(height - y) * row] for y in range(height))
        return width, height, flipped


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


def _serve(directory):
    handler = lambda *a, **k: _Handler(*a, directory=directory, **k)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def decode_png(data):
    """8-bit RGB or RGBA, not interlaced: (width, height, RGBA bytes top row first)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 4:
            out += line
        else:
            for x in range(width):
                out += line[x * 3:x * 3 + 3] + b"\xff"
    return width, height, bytes(out)


def compare(a, b, width, height):
    """Per-channel mean absolute difference (0..255) and the share of pixels
    whose largest channel difference exceeds 24, alpha ignored."""
    total = 0
    far = 0
    for i in range(0, width * height * 4, 4):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
        total += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2])
        if d > 24:
            far += 1
    n = width * height
    return total / (3.0 * n), far / float(n)
