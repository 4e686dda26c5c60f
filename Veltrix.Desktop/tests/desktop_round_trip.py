#!/usr/bin/env python3
"""Starts the desktop program twice under a virtual X server, as a person would: drags the splitter
between the main area and the right-hand tools, ends the program with SIGTERM, and checks that the
second start shows the same arrangement and window and stores an equal layout.

Run inside xvfb-run: desktop_round_trip.py <Veltrix.Desktop> <grab-screen>
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import Screen, main_window, output_tail, viewable_window, wait_for, wait_for_display  # noqa: E402

PROGRAM, GRAB = sys.argv[1], sys.argv[2]
DEADLINE = 120.0


def splitter_x(folder, geometry):
    """The x of the vertical handle between the main area and the right-hand column: the thin
    column of handle colour that runs through the whole height of the right-hand half."""
    screen = Screen(GRAB, folder)
    x0, y0, w, h = geometry
    rows = range(y0 + h // 4, y0 + 3 * h // 4, 8)
    candidates = []
    for x in range(x0 + w // 2, x0 + w - 20):
        lit = 0
        for y in rows:
            r, g, b = screen.at(x, y)
            if r >= 0x28 and abs(r - g) < 8 and abs(g - b) < 8:
                lit += 1
        if lit == len(rows):
            candidates.append(x)
    if not candidates or candidates[-1] - candidates[0] > 10:
        return None
    return (candidates[0] + candidates[-1]) / 2


def settled_splitter_x(folder, geometry, moved_from=None):
    """The handle's x once two grabs half a second apart agree (and, with moved_from, once it lies
    more than 150 px left of there): a loaded machine may still be applying the drag or the stored
    layout when the handle first shows."""
    last = [None]

    def same():
        value = splitter_x(folder, geometry)
        if value is not None and moved_from is not None and value >= moved_from - 150:
            value = None
        agreed = value is not None and value == last[0]
        last[0] = value
        return value if agreed else None

    return wait_for("the splitter to settle", same, interval=0.5)


def window_named(title):
    found = viewable_window(lambda line: f'"{title}"' in line)
    return found[1] if found else None


def float_agc(config_path):
    """Moves the AGC pane of the stored layout into a floating window, as the float button does."""
    with open(config_path) as f:
        config = json.load(f)
    layout = config["dock_window"]["layout"]
    ids = []

    def walk(node):
        if isinstance(node, dict):
            if "$id" in node:
                ids.append(int(node["$id"]))
            for key, value in list(node.items()):
                if key == "VisibleDockables":
                    for child in list(value):
                        if isinstance(child, dict) and child.get("Id") == "AGC" and "$type" in child:
                            value.remove(child)
                            found.append(child)
                for child in (value if isinstance(value, list) else [value]):
                    walk(child)

    found = []
    walk(layout)
    agc = found[0]
    next_id = max(ids) + 1
    tools = {"$id": str(next_id + 2), "$type": "Veltrix.Dock.ToolDock", "VisibleDockables": [agc],
             "ActiveDockable": {"$ref": agc["$id"]}}
    window_root = {"$id": str(next_id + 1), "$type": "Veltrix.Dock.RootDock", "VisibleDockables": [tools],
                   "ActiveDockable": {"$ref": tools["$id"]}}
    # Left of the main window's middle: the handle is looked for in its right half.
    window = {"$id": str(next_id), "$type": "Veltrix.Dock.DockWindow", "Id": "AGC", "X": 40, "Y": 200,
              "Width": 400, "Height": 300, "Topmost": True, "Title": "AGC", "Layout": window_root}
    layout["Windows"] = [window]
    with open(config_path, "w") as f:
        json.dump(config, f)


def run_once(home, drag, floating=None):
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    # The output goes to a file: nobody reads a pipe while the script waits, and a program that
    # has filled one stops at its next line.
    output = os.path.join(home, "program-output.log")
    wait_for_display()
    with open(output, "wb") as log:
        process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    failure = None
    try:
        title, geometry = wait_for("the main window", main_window, process=process)
        x = settled_splitter_x(home, geometry)
        if floating:
            found = wait_for("the floating window", lambda: window_named(floating[0]), process=process)
            assert found == floating[1], f"floating window at {found}, stored {floating[1]}"
        if drag:
            y = geometry[1] + geometry[3] // 2
            subprocess.run(["xdotool", "mousemove", str(int(x)), str(y), "mousedown", "1"], check=True)
            for step in range(1, 11):
                subprocess.run(["xdotool", "mousemove", str(int(x) - 20 * step), str(y)], check=True)
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
            # Away from the handle, which is drawn lighter while the pointer is on it.
            subprocess.run(["xdotool", "mousemove", str(geometry[0] + 40), str(y)], check=True)
            x = settled_splitter_x(home, geometry, moved_from=x)
    except (SystemExit, Exception) as error:
        failure = error
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait(timeout=DEADLINE)
    if failure is not None:
        raise SystemExit(f"{failure}\nthe program's last output (exit {process.returncode}):\n{output_tail(output)}")
    if process.returncode != 0:
        raise SystemExit(f"exit {process.returncode}:\n{output_tail(output)}")
    with open(os.path.join(home, ".veltrix", "config.json")) as f:
        config = json.load(f)
    return title, geometry, x, config


def main():
    home = tempfile.mkdtemp(prefix="veltrix-round-trip-")
    try:
        title, geometry, dragged_x, config = run_once(home, drag=True)
        assert title.startswith("Veltrix (") and title.endswith(")"), title
        for section in ("dock_window", "application_window", "global_settings"):
            assert config.get(section) is not None, f"{section} not stored"
        assert config["dock_window"]["version"] == "0"
        assert "MainSP" in json.dumps(config["dock_window"])

        title2, geometry2, x2, config2 = run_once(home, drag=False)
        assert abs(x2 - dragged_x) <= 2, f"handle at {x2}, dragged to {dragged_x}"
        assert geometry2 == geometry, f"{geometry2} != {geometry}"
        assert config2["dock_window"] == config["dock_window"], "the layout changed on a plain restart"
        print(f"handle {dragged_x} -> {x2}, window {geometry}")

        float_agc(os.path.join(home, ".veltrix", "config.json"))
        _, _, _, config3 = run_once(home, drag=False, floating=("AGC", (40, 200, 400, 300)))
        windows = config3["dock_window"]["layout"]["Windows"]
        assert len(windows) == 1 and windows[0]["Title"] == "AGC" and windows[0]["Topmost"] is True, windows
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
