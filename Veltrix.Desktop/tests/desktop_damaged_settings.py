#!/usr/bin/env python3
"""Starts the desktop program under a virtual X server with a settings file damaged by hand (one
stray comma), as a user who edited it would. The program must show, once, a message box that says
where the old file was kept (with its yellow warning sign), keep the old bytes beside, and leave a
settings file that loads after the quit; the next start shows no box.

Run inside xvfb-run: desktop_damaged_settings.py <Veltrix.Desktop> <grab-screen>
"""

import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import Screen, main_window, output_tail, viewable_window, wait_for  # noqa: E402

PROGRAM, GRAB = sys.argv[1], sys.argv[2]
TITLE = "Settings Not Loaded"
DAMAGED = b'{"global_settings": {"region": 1},\n "networkserver_sources": [{"ip_address": "192.0.2.5",}]}\n'


def notice_window():
    found = viewable_window(lambda line: f'"{TITLE}"' in line)
    return found[1] if found else None


def has_warning_sign(folder, geometry):
    """Whether the box shows its warning sign: pixels of the icon's yellow inside the window."""
    screen = Screen(GRAB, folder)
    x0, y0, w, h = geometry
    for y in range(y0, min(y0 + h, screen.height), 2):
        for x in range(x0, min(x0 + w, screen.width), 2):
            r, g, b = screen.at(x, y)
            if r > 200 and g > 200 and b < 60:
                return True
    return False


def run(home, expect_notice):
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    output = os.path.join(home, "program-output.log")
    with open(output, "wb") as log:
        process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    failure = None
    try:
        wait_for("the main window", main_window, process=process)
        if expect_notice:
            geometry = wait_for("the settings notice", notice_window, process=process)
            wait_for("the notice's warning sign", lambda: has_warning_sign(home, geometry), process=process)
            # The Ok button ends the box: it sits centred in the bottom row, 30 px above the edge.
            x0, y0, w, h = geometry
            subprocess.run(["xdotool", "mousemove", str(x0 + w // 2), str(y0 + h - 30), "click", "1"], check=True)
            wait_for("the notice to close", lambda: notice_window() is None, process=process)
        else:
            # Give a box that should not come the time it would take to show.
            end = time.monotonic() + 3.0
            while time.monotonic() < end:
                assert notice_window() is None, "the notice came again on a start with good settings"
                time.sleep(0.2)
    except (SystemExit, Exception) as error:
        failure = error
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait(timeout=120)
    text = output_tail(output)
    if failure is not None:
        raise SystemExit(f"{failure}\nthe program's last output (exit {process.returncode}):\n{text}")
    if process.returncode != 0:
        raise SystemExit(f"exit {process.returncode}:\n{text}")
    return text


def main():
    home = tempfile.mkdtemp(prefix="veltrix-damaged-settings-")
    try:
        folder = os.path.join(home, ".veltrix")
        os.makedirs(folder)
        config = os.path.join(folder, "config.json")
        with open(config, "wb") as f:
            f.write(DAMAGED)

        text = run(home, expect_notice=True)
        kept = glob.glob(os.path.join(folder, "config.json.bad-*"))
        assert len(kept) == 1, kept
        with open(kept[0], "rb") as f:
            assert f.read() == DAMAGED, "the kept copy differs from the damaged file"
        assert os.stat(kept[0]).st_mode & 0o777 == 0o600, oct(os.stat(kept[0]).st_mode)
        assert text.count(kept[0]) == 1, f"the output should name {kept[0]} once:\n{text}"
        with open(config) as f:
            stored = json.load(f)
        assert stored.get("dock_window") is not None, "the quit stored no layout"

        run(home, expect_notice=False)
        assert glob.glob(os.path.join(folder, "config.json.bad-*")) == kept
        print(f"kept {os.path.basename(kept[0])}; the notice was shown once")
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
