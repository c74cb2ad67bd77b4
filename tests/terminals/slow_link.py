"""A distant host for the terminal matrix: the far end runs a command in a
pseudo-terminal, the near end runs in the terminal under test, and between
them a TCP connection on the loopback address whose every byte, window size
and key is held back DELAY seconds each way, as on a link to a host far away;
and, as TCP's window bounds such a link's throughput, no more than WINDOW
bytes of output are under way at once (the far end reads no more of the
command's output until some have arrived): 16 KiB over 150 ms, about
110 KB/s, a line of under a megabit.

  slow_link.py serve PORT_FILE DELAY -- COMMAND...
      listens on 127.0.0.1 (a port of the system's choice, written to
      PORT_FILE), takes one connection, runs COMMAND in a pseudo-terminal of
      the size and TERM the near end tells, and ends with it
  slow_link.py connect PORT
      the near end: the terminal's keys and size go out, the far end's output
      comes back, the terminal in raw mode meanwhile

The near end sends frames (a kind byte, then its body): "t" TERM, "w" columns
and rows, "d" typed bytes; the far end sends its output as it stands. Both
ends give up after LIFETIME_S, so that a matrix run that went wrong leaves
nothing behind.
"""

import fcntl
import heapq
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import termios
import time
import tty

LIFETIME_S = 300
ACCEPT_TIMEOUT_S = 60
CHUNK = 65536
WINDOW = 16384


def frame(kind, body):
    return kind + struct.pack(">I", len(body)) + body


class Delayed:
    """Bytes held back until their time, in the order they came."""

    def __init__(self, delay):
        self.delay = delay
        self.queue = []
        self.count = 0
        self.bytes = 0  # under way

    def put(self, data):
        self.count += 1
        self.bytes += len(data)
        heapq.heappush(self.queue, (time.monotonic() + self.delay, self.count, data))

    def due(self):
        out = []
        now = time.monotonic()
        while self.queue and self.queue[0][0] <= now:
            data = heapq.heappop(self.queue)[2]
            self.bytes -= len(data)
            out.append(data)
        return out

    def wait(self):
        """Seconds until the next is due; None when nothing waits."""
        if not self.queue:
            return None
        return max(0.0, self.queue[0][0] - time.monotonic())


def shortest(*waits):
    known = [w for w in waits if w is not None]
    return min(known) if known else None


class Frames:
    """Frames taken from a byte stream as it comes."""

    def __init__(self):
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        out = []
        while len(self.buffer) >= 5:
            length = struct.unpack(">I", self.buffer[1:5])[0]
            if len(self.buffer) < 5 + length:
                break
            out.append((self.buffer[:1], self.buffer[5:5 + length]))
            self.buffer = self.buffer[5 + length:]
        return out


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def serve(port_file, delay, command):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(ACCEPT_TIMEOUT_S)
    with open(port_file + ".new", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".new", port_file)
    connection, _ = listener.accept()
    listener.close()
    connection.setblocking(False)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    ended_at = time.monotonic() + LIFETIME_S
    frames = Frames()
    inbound = Delayed(delay)
    outbound = Delayed(delay)
    master = None
    child = None
    term = "xterm"
    size = None
    while time.monotonic() < ended_at:
        if master is None and size is not None:
            master, slave = os.openpty()
            set_size(master, *size)
            env = dict(os.environ, TERM=term)
            child = subprocess.Popen(
                command, stdin=slave, stdout=slave, stderr=slave, env=env,
                start_new_session=True,
                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            os.close(slave)
        # A full window: the command's output waits in its terminal.
        reading = master is not None and outbound.bytes < WINDOW
        readers = [connection] + ([master] if reading else [])
        ready, _, _ = select.select(readers, [], [], shortest(inbound.wait(), outbound.wait(),
                                                              0.5))
        if connection in ready:
            data = connection.recv(CHUNK)
            if not data:
                break
            inbound.put(data)
        if master is not None and master in ready:
            try:
                data = os.read(master, min(CHUNK, WINDOW - outbound.bytes))
            except OSError:
                data = b""
            if not data:
                # The command has ended and closed the terminal: what it
                # wrote last still goes out, then the link closes.
                while outbound.queue:
                    time.sleep(outbound.wait() or 0)
                    for piece in outbound.due():
                        connection.setblocking(True)
                        connection.sendall(piece)
                break
            outbound.put(data)
        for data in inbound.due():
            for kind, body in frames.feed(data):
                if kind == b"t":
                    term = body.decode("ascii", "replace")
                elif kind == b"w":
                    columns, rows = struct.unpack(">HH", body)
                    size = (columns, rows)
                    if master is not None:
                        set_size(master, columns, rows)
                elif kind == b"d" and master is not None:
                    write_all(master, body)
        for data in outbound.due():
            connection.setblocking(True)
            connection.sendall(data)
            connection.setblocking(False)
    connection.close()
    if child is not None:
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()


def window_size(fd):
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    return columns, rows


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def connect(port):
    fd = sys.stdin.fileno()
    connection = socket.create_connection(("127.0.0.1", port), timeout=10)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    resized = [True]
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)

    def on_resize(signo, frame_):
        resized[0] = True
        try:
            os.write(wake_write, b"x")
        except BlockingIOError:
            pass

    signal.signal(signal.SIGWINCH, on_resize)
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    ended_at = time.monotonic() + LIFETIME_S
    try:
        connection.sendall(frame(b"t", os.environ.get("TERM", "xterm").encode()))
        while time.monotonic() < ended_at:
            if resized[0]:
                resized[0] = False
                connection.sendall(frame(b"w", struct.pack(">HH", *window_size(fd))))
            try:
                ready, _, _ = select.select([fd, connection, wake_read], [], [], 0.5)
            except InterruptedError:
                continue
            if wake_read in ready:
                os.read(wake_read, 64)
            if fd in ready:
                data = os.read(fd, CHUNK)
                if not data:
                    break
                connection.sendall(frame(b"d", data))
            if connection in ready:
                data = connection.recv(CHUNK)
                if not data:
                    break
                write_all(sys.stdout.fileno(), data)
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)
        connection.close()


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "serve" and sys.argv[4] == "--":
        serve(sys.argv[2], float(sys.argv[3]), sys.argv[5:])
    elif len(sys.argv) == 3 and sys.argv[1] == "connect":
        connect(int(sys.argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
