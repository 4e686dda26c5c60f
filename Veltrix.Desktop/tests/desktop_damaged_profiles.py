#!/usr/bin/env python3
"""Starts the desktop program under a virtual X server with a profiles.json damaged by hand (one
trailing comma). The program must start, show a message window that says where the file was kept,
and keep the damaged bytes beside unchanged; profiles.json itself is not written over.

Run inside xvfb-run: desktop_damaged_profiles.py <Veltrix.Desktop>
"""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import main_window, output_tail, viewable_window, wait_for  # noqa: E402

PROGRAM = sys.argv[1]
TITLE = "Profiles"
DAMAGED = b'{\n  "Version": 0,\n  "StoredProfiles": [\n    {\n      "Name": "Morning"\n    },\n  ]\n}'


def message_window():
    found = viewable_window(lambda line: f'"{TITLE}"' in line)
    return found[1] if found else None


def main():
    home = tempfile.mkdtemp(prefix="veltrix-damaged-profiles-")
    process = None
    failure = None
    output = os.path.join(home, "program-output.log")
    try:
        folder = os.path.join(home, ".veltrix")
        os.makedirs(folder)
        with open(os.path.join(folder, "profiles.json"), "wb") as f:
            f.write(DAMAGED)
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        with open(output, "wb") as log:
            process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            wait_for("the main window", main_window, process=process)
            wait_for("the message window", message_window, process=process)
        except (SystemExit, Exception) as error:
            failure = error
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            process.wait(timeout=120)
        if failure is not None:
            raise SystemExit(f"{failure}\nthe program's last output (exit {process.returncode}):\n"
                             f"{output_tail(output)}")
        kept = glob.glob(os.path.join(folder, "profiles.json.unreadable-*"))
        assert len(kept) == 1, kept
        with open(kept[0], "rb") as f:
            assert f.read() == DAMAGED, "the kept copy differs from the damaged file"
        # Nothing was added, so nothing was written in its place.
        assert not os.path.exists(os.path.join(folder, "profiles.json")), "profiles.json was written"
        print(f"kept {os.path.basename(kept[0])}; the message window was shown")
    finally:
        shutil.rmtree(home, ignore_errors=True)


main()
