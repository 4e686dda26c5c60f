"""Helpers for the scripts that drive the desktop program under a virtual X server as a person
would: waiting on a condition, starting the program, finding a window in the X window tree, the
pointer and the keys, reading and probing a screen grab, and the paced sound route the program's
streams are heard through.
"""

import contextlib
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

# How many times slower than the test build the program under test runs (the thread sanitizer's
# build is given 10): waits and listening stretch by it.
SLOWDOWN = float(os.environ.get("VELTRIX_SLOWDOWN", "1"))

# The play button's fill while the pane is stopped.
PLAY_GREEN = (0x00, 0x80, 0x00)


def wait_for(what, condition, timeout=120.0, process=None, interval=0.2):
    """The first true value of condition(), polled until timeout seconds have passed; ends the
    script with a message naming what was awaited, or saying that the process ended first."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if process is not None and process.poll() is not None:
            raise SystemExit(f"the program ended (exit {process.returncode}) while waiting for {what}")
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise SystemExit(f"timed out waiting for {what}")


def wait_for_display(timeout=60.0):
    """Waits until the X server named by DISPLAY answers: xvfb-run may start the script before a
    loaded machine's server accepts connections, and a program started then fails at once."""
    wait_for("the X server", lambda: subprocess.run(["xwininfo", "-root"], capture_output=True).returncode == 0,
             timeout)


def output_tail(path):
    """The program's last output as written to path, without the sound libraries' probing chatter."""
    with open(path, "rb") as f:
        lines = f.read().decode(errors="replace").splitlines(keepends=True)
    noise = ("ALSA lib", "Cannot connect to server", "jack server", "JackShm", "pcm.c:")
    return "".join(line for line in lines if not line.startswith(noise))[-12000:]


def program_environment(home):
    """The environment a program under test starts in: its own home, and Qt on the X server even
    where the session around the script is a Wayland one."""
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def print_outputs(work):
    """The tails of the program's output logs (output-*.log in work), for a failure's report."""
    for name in sorted(os.listdir(work)):
        if name.startswith("output-"):
            print(f"{name}:\n{output_tail(os.path.join(work, name))}", file=sys.stderr)


@contextlib.contextmanager
def work_folder(prefix, keep_variable, at_end=None):
    """(work, home): a fresh work folder in the temporary directory and an empty home in it. On a
    failure the program's output logs are printed; at the end at_end() runs (the script's figures),
    and the folder is removed unless keep_variable is set in the environment."""
    work = tempfile.mkdtemp(prefix=prefix)
    home = os.path.join(work, "home")
    os.mkdir(home)
    try:
        yield work, home
    except BaseException:
        print_outputs(work)
        raise
    finally:
        if at_end is not None:
            at_end()
        if os.environ.get(keep_variable):
            print(f"kept {work}", flush=True)
        else:
            shutil.rmtree(work, ignore_errors=True)


def viewable_window(matches):
    """(title, (x, y, width, height)) of the first mapped window whose line in the X window tree
    satisfies matches(line), or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if not matches(line):
            continue
        info = subprocess.run(["xwininfo", "-id", line.split()[0]], capture_output=True, text=True).stdout
        values = dict((k.strip(), v.strip()) for k, _, v in (r.partition(":") for r in info.splitlines()))
        if values.get("Map State") != "IsViewable":
            continue
        title = line.split('"')[1] if '"' in line else ""
        return title, (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                       int(values["Width"]), int(values["Height"]))
    return None


def main_window():
    """(title, geometry) of the program's main window once it is shown, or None."""
    return viewable_window(lambda line: '"Veltrix (' in line and "Veltrix.Desktop" in line)


class Screen:
    """The whole screen as the grab-screen tool saw it (a binary PPM written into folder)."""

    def __init__(self, grab_tool, folder):
        path = os.path.join(folder, "screen.ppm")
        subprocess.run([grab_tool, path], check=True)
        with open(path, "rb") as f:
            data = f.read()
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]


def find_colour(screen, box, colour, tolerance=24, minimum=20):
    """The centre of the pixels of about this colour inside box (x, y, w, h), or None."""
    x0, y0, w, h = box
    xs, ys = [], []
    for y in range(y0, min(y0 + h, screen.height)):
        for x in range(x0, min(x0 + w, screen.width)):
            r, g, b = screen.at(x, y)
            if abs(r - colour[0]) <= tolerance and abs(g - colour[1]) <= tolerance and abs(b - colour[2]) <= tolerance:
                xs.append(x)
                ys.append(y)
    if len(xs) < minimum:
        return None
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def changed_share(before, after, box):
    """The share of every fourth pixel in both directions inside box that differs between grabs."""
    x0, y0, w, h = box
    changed = total = 0
    for y in range(y0, y0 + h, 4):
        for x in range(x0, x0 + w, 4):
            total += 1
            changed += before.at(x, y) != after.at(x, y)
    return changed / max(total, 1)


def close_window(window_id):
    """Asks a top-level window to close as a window manager's close button does (WM_DELETE_WINDOW
    in a WM_PROTOCOLS client message): the virtual X server runs no window manager, and destroying
    the window instead would pull it away from under the program."""
    import ctypes

    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        # XEvent is 24 longs whatever the kind.
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise SystemExit("cannot open the X display to close a window")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        if not xlib.XSendEvent(display, window_id, 0, 0, ctypes.byref(event)):
            raise SystemExit(f"could not send the close request to window {window_id:#x}")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def window_id(matches):
    """The id of the first mapped window whose line in the X window tree satisfies matches(line)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if matches(line) and viewable_window(lambda other: other == line):
            return int(line.split()[0], 16)
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def click(x, y, repeat=1, delay_ms=None):
    """Presses the left button at (x, y), repeat times (xdotool's own pause between presses unless
    delay_ms is given)."""
    presses = ["--repeat", str(repeat)] if repeat != 1 else []
    if delay_ms is not None:
        presses += ["--delay", str(delay_ms)]
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", *presses, "1"], check=True)


def type_text(text, delay_ms=20):
    subprocess.run(["xdotool", "type", "--delay", str(delay_ms), text], check=True)


def colourful(pixel):
    return max(pixel) - min(pixel) > 60


def waterfall_rows(screen, box):
    """The rows of waterfall drawn so far: scanning up from the box's bottom, the first band of rows
    that are mostly colour (the program's own controls are grey, the waterfall's unfilled part
    black)."""
    x0, y0, w, h = box
    rows = []
    for y in range(y0 + h - 1, y0, -1):
        lit = sum(1 for x in range(x0, x0 + w, 2) if colourful(screen.at(x, y)))
        if lit * 2 >= 0.25 * w:
            rows.append(y)
        elif rows:
            break
    return rows if len(rows) >= 8 else None


def picker_shown(log):
    """A file picker of the program is open: the program tells each picker's opening and its
    closing on its output (log), whatever the picker looks like."""
    with open(log, "rb") as f:
        text = f.read().decode(errors="replace")
    return text.count("File picker open:") > text.count("File picker closed:")


class ProgramRun:
    """One start of the program under test in a home of its own (or one shared with other starts),
    its output in work/output-<name>.log, once its main window is shown."""

    def __init__(self, program, grab_tool, work, home, name, deadline):
        self.grab_tool, self.work, self.home, self.deadline = grab_tool, work, home, deadline
        self.log = os.path.join(work, f"output-{name}.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([program], cwd=work, env=program_environment(home), stdout=log,
                                            stderr=subprocess.STDOUT)
        _, self.window = self.wait("the main window", main_window)
        x0, y0, w, h = self.window
        # Where the pane's play button stands, at the window's top left.
        self.toolbar = (x0, y0, min(w, 400), min(h, 160))

    def wait(self, what, condition, timeout=None):
        return wait_for(what, condition, self.deadline if timeout is None else timeout, self.process)

    def grab(self):
        return Screen(self.grab_tool, self.work)

    def play_button(self):
        return find_colour(self.grab(), self.toolbar, PLAY_GREEN)

    def picker_shown(self):
        return picker_shown(self.log)

    def end(self, signal_first=False):
        """Ends the program if it still runs: with signal_first, by SIGTERM before a kill."""
        if self.process.poll() is not None:
            return
        if signal_first:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=self.deadline)
                return
            except subprocess.TimeoutExpired:
                pass
        self.process.kill()
        self.process.wait()


def paced_sound_route(home, pacer, name, wav, rate):
    """Writes home/.asoundrc: the default PCM, as 16-bit stereo at rate, goes through the pacer into
    the WAV file wav, at the sound card's pace; each further stream the program opens at once gets a
    file of its own beside it (out.wav, out-1.wav, ...)."""
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(f"""pcm.!default {{
    type plug
    slave {{
        pcm "{name}"
        format S16_LE
        rate {rate}
        channels 2
    }}
}}
pcm.{name} {{
    type file
    slave.pcm {{
        type null
    }}
    file "|{pacer} {wav} {rate} 2"
    format "raw"
}}
""")


def open_streams(home):
    """The sound files (home/out*.wav) of the streams open now: a pacer holds a lock on its file
    while its stream is open."""
    held = []
    for name in sorted(n for n in os.listdir(home) if n.startswith("out") and n.endswith(".wav")):
        path = os.path.join(home, name)
        with open(path, "rb") as f:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                fcntl.flock(f, fcntl.LOCK_UN)
            except BlockingIOError:
                held.append(path)
    return held


def wav_frames(path):
    """The frames a WAV file holds so far; none while it is missing or its header unwritten."""
    try:
        with wave.open(path, "rb") as w:
            return w.getnframes()
    except (OSError, EOFError, wave.Error):
        return 0


def tone_snr_db(measure_tool, path, tone_hz, start_s, end_s):
    out = subprocess.run([measure_tool, path, str(tone_hz), f"{start_s:.3f}", f"{end_s:.3f}"],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["snr_db"]


def tone_snr_after_now(wait, measure_tool, path, tone_hz, clean_db, patience_s, audio_rate, want_clean=True):
    """The tone's SNR in a stream over two seconds, read from a second after now and, until the tone
    is heard clean (or, with want_clean false, not heard), a second later each time for up to
    patience_s seconds: a click goes through the window system, the view and the engine first. A
    stream opened again starts its file again. wait is the run's wait(what, condition)."""
    patience_s *= SLOWDOWN
    first = start = wav_frames(path) / audio_rate + 1.0
    while True:
        wait(f"two seconds of {os.path.basename(path)}",
             lambda: wav_frames(path) >= (start + 2.0) * audio_rate or wav_frames(path) < (start - 1.0) * audio_rate)
        if wav_frames(path) < (start - 1.0) * audio_rate:
            first = start = 1.0
            continue
        snr = tone_snr_db(measure_tool, path, tone_hz, start, start + 2.0)
        print(f"{tone_hz} Hz in {os.path.basename(path)} from {start:.1f} s: {snr:.1f} dB", flush=True)
        if (snr >= clean_db) == want_clean or start - first >= patience_s:
            return snr
        start += 1.0
