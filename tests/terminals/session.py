"""What runs inside each terminal of the matrix, as a shell would.

  session.py RUN_DIR [--trace] [--theme BACKGROUND FOREGROUND]

In RUN_DIR (which holds the bound player and its data file) it:
  0. with --theme, sets the terminal's default colours (OSC 11, OSC 10), for
     terminals that take none on their command line;
  1. notes the line settings and asks the terminal for its 16 palette colours;
  2. writes `ready` and waits for `go` (the matrix looks at the empty window);
  3. runs the player there (or the command in command.json), under strace
     when --trace is given (its reads and writes, for the bytes of each
     frame), and writes its process id to player.pid;
  4. notes the line settings again and asks for the palette again, prints a
     prompt and asks where the cursor is;
  5. writes everything to result.json and waits for `quit`.
Nothing is printed but the prompt, so the screen after the player is what the
player left.
"""

import json
import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty

REPLY_WAIT_S = 2.0
PROMPT = "$ "


def line_settings():
    return subprocess.run(["stty", "-g"], stdin=0, capture_output=True, text=True).stdout.strip()


def exchange(fd, query, done):
    """Sends `query` in raw mode and reads until done(answer) or the time is up."""
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(fd, query)
        answer = b""
        deadline = time.monotonic() + REPLY_WAIT_S
        while not done(answer) and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                answer += os.read(fd, 4096)
        return answer
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)


def device_attributes_seen(answer):
    # DA1's reply, CSI ? ... c, comes after every other reply.
    at = answer.rfind(b"\x1b[?")
    return at >= 0 and answer.find(b"c", at) >= 0


def palette(fd):
    """The 16 colours as the terminal reports them ("rgb:..." each), or None
    where it gave no reply."""
    query = b"".join(b"\x1b]4;%d;?\x1b\\" % n for n in range(16)) + b"\x1b[c"
    answer = exchange(fd, query, device_attributes_seen)
    colours = [None] * 16
    # Replies end in BEL, ST or a lone ESC; each starts with OSC 4 ; n ;.
    for piece in answer.split(b"\x1b]4;")[1:]:
        number, _, rest = piece.partition(b";")
        colour = rest.split(b"\x07")[0].split(b"\x1b")[0].decode("ascii", "replace")
        if number.isdigit() and int(number) < 16:
            colours[int(number)] = colour.lower()
    return colours


def cursor_position(fd):
    answer = exchange(fd, b"\x1b[6n", lambda a: b"R" in a)
    at = answer.rfind(b"\x1b[")
    if at < 0 or not answer.endswith(b"R"):
        return None
    row, _, column = answer[at + 2:-1].partition(b";")
    return [int(row), int(column)] if row.isdigit() and column.isdigit() else None


def wait_for(path):
    while not os.path.exists(path):
        time.sleep(0.02)


def main():
    run_dir = sys.argv[1]
    options = sys.argv[2:]
    trace = "--trace" in options
    fd = sys.stdin.fileno()
    if "--theme" in options:
        at = options.index("--theme")
        background, foreground = options[at + 1], options[at + 2]
        os.write(fd, b"\x1b]11;%s\x07\x1b]10;%s\x07\x1b[H\x1b[2J" % (background.encode(),
                                                                  foreground.encode()))
    # Ctrl-C reaches the player as a key (it runs in raw mode); should the
    # line settings ever let it through as a signal, it is not ours.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    result = {"stty_before": line_settings(), "palette_before": palette(fd)}
    with open(os.path.join(run_dir, "ready"), "w"):
        pass
    wait_for(os.path.join(run_dir, "go"))
    command = ["./matrix-player"]
    # Another command, as the matrix asks for it (cellshow view, say).
    command_file = os.path.join(run_dir, "command.json")
    if os.path.exists(command_file):
        with open(command_file) as f:
            command = json.load(f)
    if trace:
        command = ["strace", "-f", "-qq", "-ttt", "-e", "trace=read,write", "-e", "signal=none",
                   "-xx", "-s", "1000000", "-o", "trace.log"] + command
    started = time.monotonic()
    player = subprocess.Popen(command, cwd=run_dir,
                              preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    # For the matrix to signal it.
    with open(os.path.join(run_dir, "player.pid.new"), "w") as f:
        f.write(str(player.pid))
    os.rename(os.path.join(run_dir, "player.pid.new"), os.path.join(run_dir, "player.pid"))
    status = player.wait()
    result["status"] = status
    result["seconds"] = time.monotonic() - started
    result["stty_after"] = line_settings()
    result["palette_after"] = palette(fd)
    # The window's size as the shell has it now (the player may have grown it).
    result["size_after"] = list(os.get_terminal_size(fd))
    os.write(sys.stdout.fileno(), PROMPT.encode())
    result["cursor"] = cursor_position(fd)
    with open(os.path.join(run_dir, "result.json.new"), "w") as f:
        json.dump(result, f)
    os.rename(os.path.join(run_dir, "result.json.new"), os.path.join(run_dir, "result.json"))
    wait_for(os.path.join(run_dir, "quit"))


if __name__ == "__main__":
    main()
