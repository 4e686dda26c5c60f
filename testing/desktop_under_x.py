"""Helpers for the scripts that drive the desktop program under a virtual X server as a person
would: waiting on a condition, finding a window in the X window tree, and reading and probing a
screen grab.
"""

import os
import subprocess
import time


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
