#!/usr/bin/env python3
"""The program on a small or large screen, as a person would meet it: under a virtual X server of
the size given, the main window must lie inside the screen, the green play button must be in the
tool bar and start a generated recording through the file picker, and Ctrl+Q must end the program
cleanly. With "scroll" (a screen small enough that the side bar's sections do not fit), the side
bar must also scroll under the wheel.

Run inside xvfb-run (the screen's size is the X server's):

    desktop_fit.py <Veltrix.Desktop> <grab-screen> <make-iq-recording> [scroll]
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import (  # noqa: E402
    Screen,
    changed_share,
    find_colour,
    main_window,
    output_tail,
    wait_for,
)

PROGRAM, GRAB, MAKE_IQ = sys.argv[1:4]
SCROLL = sys.argv[4:5] == ["scroll"]
PLAY_GREEN = (0x00, 0x80, 0x00)
# Generous: a loaded two-core machine runs the sanitizer build slowly.
DEADLINE = 180.0


def screen_size():
    info = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    values = dict((k.strip(), v.strip()) for k, _, v in (r.partition(":") for r in info.splitlines()))
    return int(values["Width"]), int(values["Height"])


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def scroll_side_bar(grab, window, work, process):
    """The side bar takes the right part of the receiver pane, the pane about three quarters of the
    window; the wheel over it moves its sections."""
    x0, y0, w, h = window
    pane_right = x0 + int(w * 0.75) - 20
    side = (max(x0, pane_right - 280), y0 + 200, 240, max(40, min(200, h - 260)))
    centre = (side[0] + side[2] // 2, side[1] + side[3] // 2)
    xdotool("mousemove", str(centre[0]), str(centre[1]))
    before = grab()

    def scrolled():
        xdotool("click", "5")
        return changed_share(before, grab(), side) > 0.05

    wait_for("the side bar to scroll under the wheel", scrolled, DEADLINE, process, interval=0.5)
    shutil.copy(os.path.join(work, "screen.ppm"), os.path.join(work, "scrolled.ppm"))


def main():
    work = tempfile.mkdtemp(prefix="veltrix-fit-")
    home = os.path.join(work, "home")
    os.mkdir(home)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    log_path = os.path.join(work, "output.log")
    process = None
    try:
        recording = os.path.join(work, "fm-100MHz.wav")
        subprocess.run([MAKE_IQ, recording, "100000000", "2000000", "4", "400000:1000:0"], check=True)
        width, height = screen_size()
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        with open(log_path, "wb") as log:
            process = subprocess.Popen([PROGRAM], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
        _, window = wait_for("the main window", main_window, DEADLINE, process)
        x0, y0, w, h = window
        print(f"screen {width}x{height}: main window {w}x{h} at {x0},{y0}", flush=True)
        assert x0 >= 0 and y0 >= 0 and x0 + w <= width and y0 + h <= height, "the window is larger than the screen"

        grab = lambda: Screen(GRAB, work)  # noqa: E731
        toolbar = (x0, y0, min(w, 300), min(h, 160))
        play = wait_for("the green play button", lambda: find_colour(grab(), toolbar, PLAY_GREEN), DEADLINE, process)
        before = grab()
        xdotool("mousemove", str(play[0]), str(play[1]), "click", "1")
        wait_for("the file picker", lambda: changed_share(before, grab(), window) > 0.1, DEADLINE, process)
        xdotool("key", "--clearmodifiers", "ctrl+l")
        xdotool("type", "--delay", "20", recording)
        xdotool("key", "Return")
        wait_for("the recording to play", lambda: find_colour(grab(), toolbar, PLAY_GREEN) is None, DEADLINE, process)

        if SCROLL:
            scroll_side_bar(grab, window, work, process)

        xdotool("key", "--clearmodifiers", "ctrl+q")
        process.wait(timeout=DEADLINE)
        assert process.returncode == 0, f"the program ended with {process.returncode}"
        print("fits and plays" + (", and its side bar scrolls" if SCROLL else ""), flush=True)
    except BaseException:
        if os.path.exists(log_path):
            print(output_tail(log_path), file=sys.stderr)
        raise
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        if not os.environ.get("VELTRIX_FIT_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"kept {work}", flush=True)


if __name__ == "__main__":
    main()
