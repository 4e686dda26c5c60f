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
import time

PROGRAM, GRAB = sys.argv[1], sys.argv[2]
DEADLINE = 120.0


def wait_for(what, condition, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit(f"timed out waiting for {what}")


def main_window():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"Veltrix (' in line and "Veltrix.Desktop" in line:
            window_id = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
            values = {}
            for row in info.splitlines():
                key, _, value = row.strip().partition(":")
                values[key] = value.strip()
            title = line.split('"')[1]
            return title, (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                           int(values["Width"]), int(values["Height"]))
    return None


def grab(folder):
    path = os.path.join(folder, "screen.ppm")
    subprocess.run([GRAB, path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    # P6 header: magic, width, height, maximum, each separated by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def splitter_x(folder, geometry):
    """The x of the vertical handle between the main area and the right-hand column: the thin
    column of handle colour that runs through the whole height of the right-hand half."""
    width, _, pixels = grab(folder)
    x0, y0, w, h = geometry
    rows = range(y0 + h // 4, y0 + 3 * h // 4, 8)
    candidates = []
    for x in range(x0 + w // 2, x0 + w - 20):
        lit = 0
        for y in rows:
            i = (y * width + x) * 3
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r >= 0x28 and abs(r - g) < 8 and abs(g - b) < 8:
                lit += 1
        if lit == len(rows):
            candidates.append(x)
    if not candidates or candidates[-1] - candidates[0] > 10:
        return None
    return (candidates[0] + candidates[-1]) / 2


def window_named(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' in line:
            window_id = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
            values = dict((k.strip(), v.strip()) for k, _, v in (r.partition(":") for r in info.splitlines()))
            if values.get("Map State") != "IsViewable":
                continue
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
    return None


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
    window = {"$id": str(next_id), "$type": "Veltrix.Dock.DockWindow", "Id": "AGC", "X": 300, "Y": 200,
              "Width": 400, "Height": 300, "Topmost": True, "Title": "AGC", "Layout": window_root}
    layout["Windows"] = [window]
    with open(config_path, "w") as f:
        json.dump(config, f)


def run_once(home, drag, floating=None):
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    process = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        title, geometry = wait_for("the main window", main_window)
        x = wait_for("the splitter", lambda: splitter_x(home, geometry))
        if floating:
            found = wait_for("the floating window", lambda: window_named(floating[0]))
            assert found == floating[1], f"floating window at {found}, stored {floating[1]}"
        if drag:
            y = geometry[1] + geometry[3] // 2
            subprocess.run(["xdotool", "mousemove", str(int(x)), str(y), "mousedown", "1"], check=True)
            for step in range(1, 11):
                subprocess.run(["xdotool", "mousemove", str(int(x) - 20 * step), str(y)], check=True)
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
            # Away from the handle, which is drawn lighter while the pointer is on it.
            subprocess.run(["xdotool", "mousemove", str(geometry[0] + 40), str(y)], check=True)
            x = wait_for("the splitter to move", lambda: (lambda v: v if v and v < x - 150 else None)(
                splitter_x(home, geometry)))
    finally:
        process.send_signal(signal.SIGTERM)
        output, _ = process.communicate(timeout=DEADLINE)
    if process.returncode != 0:
        raise SystemExit(f"exit {process.returncode}:\n{output.decode(errors='replace')}")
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
        _, _, _, config3 = run_once(home, drag=False, floating=("AGC", (300, 200, 400, 300)))
        windows = config3["dock_window"]["layout"]["Windows"]
        assert len(windows) == 1 and windows[0]["Title"] == "AGC" and windows[0]["Topmost"] is True, windows
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
