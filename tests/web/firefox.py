"""Debian's firefox-esr, headless, driven over its own remote protocol
(WebDriver BiDi on a WebSocket on 127.0.0.1; no driver program between).

Gives the part of browser.Browser the page tests use: open, evaluate,
wait_for, press and screenshot, so the same checks run in both browsers.
"""

import base64
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from browser import BrowserError

# WebDriver's code points for the keys the tests type.
KEY_POINTS = {
    "Tab": "\ue004", "Enter": "\ue007", "Escape": "\ue00c", "PageUp": "\ue00e",
    "PageDown": "\ue00f", "End": "\ue010", "Home": "\ue011", "ArrowLeft": "\ue012",
    "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowDown": "\ue015",
}
SHIFT, CONTROL, ALT = "\ue008", "\ue009", "\ue00a"

# What keeps a test browser quiet and to itself: no updates, no studies, no
# reports, no first-run pages, nothing fetched from outside.
PREFS = {
    "app.update.disabledForTesting": True, "app.normandy.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False, "extensions.update.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/", "browser.download.useDownloadDir": True,
}


def find_firefox():
    for name in (os.environ.get("CELLSHOW_FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class WebSocket:
    """Just enough of a WebSocket client for one local text conversation."""

    def __init__(self, host, port, path):
        self.sock = socket.create_connection((host, port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise BrowserError("firefox closed the WebSocket during its handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise BrowserError("firefox refused the WebSocket: %r" % head[:80])

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        if len(data) < 126:
            header = struct.pack("!BB", 0x81, 0x80 | len(data))
        elif len(data) < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, len(data))
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, len(data))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(header + mask + masked)

    def _take(self, count, deadline):
        while len(self.buffer) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("firefox did not answer in time")
            ready, _, _ = select.select([self.sock], [], [], min(left, 0.2))
            if ready:
                chunk = self.sock.recv(1 << 20)
                if not chunk:
                    raise BrowserError("firefox closed its WebSocket")
                self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self, deadline):
        message = b""
        while True:
            first, second = self._take(2, deadline)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._take(2, deadline))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._take(8, deadline))[0]
            payload = self._take(length, deadline)
            opcode = first & 0x0F
            if opcode == 8:
                raise BrowserError("firefox closed its WebSocket")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


def plain(value):
    """A BiDi remote value as the Python value it stands for."""
    kind = value.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "number":
        number = value["value"]
        return number if not isinstance(number, str) else float(number.replace("Infinity", "inf"))
    if kind == "array":
        return [plain(item) for item in value.get("value", [])]
    if kind == "object":
        return {plain(k) if isinstance(k, dict) else k: plain(v) for k, v in value.get("value", [])}
    return value.get("value")


class Firefox:
    name = "firefox"

    def __init__(self):
        binary = find_firefox()
        if not binary:
            raise BrowserError("firefox-esr is not installed (scripts/setup test installs it)")
        self.profile = tempfile.mkdtemp(prefix="cellshow-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in PREFS.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        # Its messages go to a file: a pipe no one reads would fill and stop it.
        self.log_path = os.path.join(self.profile, "messages.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [binary, "--headless", "--no-remote", "--profile", self.profile,
                 "--remote-debugging-port=0", "--width=1000", "--height=800", "about:blank"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        port = self._listening_port()
        self.ws = WebSocket("127.0.0.1", port, "/session")
        self._next_id = 0
        self.call("session.new", {"capabilities": {}})
        tree = self.call("browsingContext.getTree", {})
        self.context = tree["contexts"][0]["context"]

    def _listening_port(self):
        deadline = time.monotonic() + 30
        text = b""
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log_path, "rb") as log:
                text = log.read()
            found = re.search(rb"WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+)", text)
            if found:
                return int(found.group(1))
            time.sleep(0.1)
        self.close()
        raise BrowserError("firefox never said where it listens: %r" % text[-300:])

    def call(self, method, params, timeout=30):
        self._next_id += 1
        self.ws.send(json.dumps({"id": self._next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            answer = json.loads(self.ws.receive(deadline))
            if answer.get("id") != self._next_id:
                continue
            if answer.get("type") == "error":
                raise BrowserError("%s: %s %s" % (method, answer.get("error"), answer.get("message")))
            return answer.get("result", {})

    def close(self):
        try:
            self.call("browser.close", {}, timeout=5)
        except Exception:
            pass
        try:
            self.ws.close()
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url,
                                               "wait": "complete"})

    def evaluate(self, expression, timeout=30):
        result = self.call("script.evaluate", {
            "expression": expression, "target": {"context": self.context},
            "awaitPromise": True, "resultOwnership": "none"}, timeout=timeout)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BrowserError("in the page: %s" % details.get("text"))
        return plain(result["result"])

    def wait_for(self, expression, timeout=20, what=None):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("timed out waiting for %s" % (what or expression))
            time.sleep(0.02)

    # As browser.Browser.press: modifiers 1 Alt, 2 Ctrl, 8 Shift.
    def press(self, key, code=None, text=None, modifiers=0, key_code=0):
        held = [point for bit, point in ((8, SHIFT), (2, CONTROL), (1, ALT)) if modifiers & bit]
        point = KEY_POINTS.get(key, text or key)
        actions = ([{"type": "keyDown", "value": m} for m in held] +
                   [{"type": "keyDown", "value": point}, {"type": "keyUp", "value": point}] +
                   [{"type": "keyUp", "value": m} for m in reversed(held)])
        self.call("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def screenshot(self, path):
        shot = self.call("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
