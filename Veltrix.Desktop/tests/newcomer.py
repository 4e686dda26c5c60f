#!/usr/bin/env python3
"""Tries Veltrix as someone new to it would: takes a fresh clone of the tree, starts it with
scripts/run under a virtual X server in an empty home (its sound going to a paced WAV file), presses
the green play button, picks an FM recording in the file picker, clicks a bright station in the
waterfall and listens, and the next one when it is not the loud one: the loud station's 1 kHz tone
must stand 20 dB above everything else. Ctrl+Q
must end the program cleanly and leave the recording's device settings in the settings file.

Run inside xvfb-run:

    newcomer.py <grab-screen> <make-iq-recording> <measure-tone> <alsa-pacer>

With VELTRIX_NEWCOMER_PROGRAM set to a built Veltrix.Desktop, that program is started instead of
cloning and building (the quick form for the test suite). Otherwise the tree holding this script
is cloned at its HEAD and built with scripts/run, which takes as long as a cold release build.
With VELTRIX_NEWCOMER_KEEP set, the work folder (recording, home, screen grabs, output) is kept.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import (  # noqa: E402
    PLAY_GREEN,
    SLOWDOWN,
    Screen,
    changed_share,
    click,
    colourful,
    find_colour,
    key,
    main_window,
    output_tail,
    paced_sound_route,
    program_environment,
    type_text,
    wait_for,
    waterfall_rows,
    wav_frames,
)

GRAB, MAKE_IQ, MEASURE, PACER = sys.argv[1:5]
PROGRAM = os.environ.get("VELTRIX_NEWCOMER_PROGRAM")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Starting a cold build through scripts/run may take long on a busy machine; a built program opens
# its window within seconds.
WINDOW_DEADLINE = 3600.0 if not PROGRAM else 180.0 * SLOWDOWN
DEADLINE = 120.0 * SLOWDOWN
CENTRE = 100_000_000
RATE = 2_000_000
# Long enough to try three stations before the recording ends.
SECONDS = 40
AUDIO_RATE = 48000


def grab(folder):
    return Screen(GRAB, folder)


def waterfall_stations(screen, box):
    """[(x, y), ...] in the waterfall at the centres of its bright stretches, each about a broadcast
    station wide, brightest first (at most three); None until the waterfall shows a station. Two
    stations can both be drawn at the top of the palette, so the brightest is not always the
    loudest: a listener tries the next one."""
    rows = waterfall_rows(screen, box)
    if not rows:
        return None
    x0, _, w, _ = box
    xs = [x for x in range(x0, x0 + w) if all(colourful(screen.at(x, y)) for y in rows[::4])]
    if len(xs) < 100:
        return None
    brightness = {x: sum(sum(screen.at(x, y)) for y in rows) for x in xs}
    # A station with its full deviation covers about a twentieth of a two megahertz wide display.
    half = max(len(xs) // 20, 2)
    totals = []
    for i in range(half, len(xs) - half):
        totals.append((sum(brightness[xs[j]] for j in range(i - half, i + half + 1)), xs[i]))
    floor = sorted(brightness.values())[len(xs) // 2] * (2 * half + 1)
    stations = []
    for total, x in sorted(totals, reverse=True):
        if total < 1.5 * floor or len(stations) == 3:
            break
        if all(abs(x - other) > 4 * half for other in stations):
            stations.append(x)
    if not stations:
        return None
    row = (rows[0] + rows[-1]) // 2
    return [(x, row) for x in stations]


def prepare_home(home):
    wav = os.path.join(home, "alsa-out.wav")
    paced_sound_route(home, PACER, "newcomer_paced", wav, AUDIO_RATE)
    return wav


def start(home, work):
    env = program_environment(home)
    # The output goes to a file: a build says far more than a pipe holds while nobody reads it.
    log = open(os.path.join(work, "output.log"), "wb")
    if PROGRAM:
        return subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT), 0.0
    clone = os.path.join(work, "veltrix")
    began = time.monotonic()
    subprocess.run(["git", "clone", "-q", SOURCE, clone], check=True)
    # The cache stays where it was: the temp home holds nothing but the sound route.
    cache = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True).stdout.strip()
    if cache:
        env["CCACHE_DIR"] = cache
    env["CCACHE_BASEDIR"] = clone
    env["CCACHE_NOHASHDIR"] = "1"
    # Only sanitizer settings of the test suite would disturb a release build; drop them.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        env.pop(name, None)
    return subprocess.Popen(["scripts/run"], cwd=clone, env=env, stdout=log, stderr=subprocess.STDOUT), began


def main():
    work = tempfile.mkdtemp(prefix="veltrix-newcomer-")
    home = os.path.join(work, "home")
    os.mkdir(home)
    process = None
    try:
        recording = os.path.join(work, "fm-100MHz.wav")
        subprocess.run([MAKE_IQ, recording, str(CENTRE), str(RATE), str(SECONDS), "400000:1000:0",
                        "-300000:3000:-20"], check=True)
        audio = prepare_home(home)

        process, began = start(home, work)
        _, window = wait_for("the main window", main_window, WINDOW_DEADLINE, process)
        if not PROGRAM:
            print(f"clone, build and start: {time.monotonic() - began:.0f} s", flush=True)
        x0, y0, w, h = window
        toolbar = (x0, y0, min(w, 400), min(h, 160))
        play = wait_for("the green play button", lambda: find_colour(grab(work), toolbar, PLAY_GREEN),
                        process=process)
        before = grab(work)
        click(*play)
        # The picker covers much of the window once it is up.
        wait_for("the file picker", lambda: changed_share(before, grab(work), window) > 0.2, process=process)
        key("ctrl+l")
        type_text(recording)
        key("Return")
        # Playing: the stop button replaces the play button, and sound flows.
        wait_for("the recording to play", lambda: find_colour(grab(work), toolbar, PLAY_GREEN) is None
                 and wav_frames(audio) > AUDIO_RATE // 2, process=process)

        stations = wait_for("a station in the waterfall",
                            lambda: waterfall_stations(grab(work), window), process=process)
        shutil.copy(os.path.join(work, "screen.ppm"), os.path.join(work, "before-click.ppm"))
        for column, row in stations:
            clicked_at = wav_frames(audio)
            click(column, row)
            # The tune takes effect once the click has gone through the window system, the view and
            # the engine: on a loaded two-core machine that can take longer than a second. So the
            # sound is read three seconds at a time, starting a second after the click, until the
            # station is heard or six seconds have passed (a slower build's stretch of that); then
            # the next station is tried.
            first_s = clicked_at / AUDIO_RATE + 1.0
            start_s = first_s
            while True:
                wait_for("the sound after the click",
                         lambda: wav_frames(audio) >= (start_s + 3.0) * AUDIO_RATE, process=process)
                measured = subprocess.run([MEASURE, audio, "1000", str(start_s), str(start_s + 3.0)],
                                          capture_output=True, text=True, check=True).stdout
                report = json.loads(measured)
                print(f"after the click at ({column}, {row}) in the window {window}, from "
                      f"{start_s - first_s + 1.0:.1f} s: {measured.strip()}", flush=True)
                if report["snr_db"] >= 20.0 or start_s - first_s >= 3.0 * SLOWDOWN:
                    break
                start_s += 1.0
            if report["snr_db"] >= 20.0:
                break
        if os.environ.get("VELTRIX_NEWCOMER_KEEP"):
            grab(work)
            shutil.copy(os.path.join(work, "screen.ppm"), os.path.join(work, "after-click.ppm"))
        assert report["snr_db"] >= 20.0, f"the 1 kHz tone stands only {report['snr_db']} dB above the rest"

        key("ctrl+q")
        process.wait(timeout=DEADLINE)
        if process.returncode != 0:
            raise SystemExit(f"exit {process.returncode}:\n{output_tail(os.path.join(work, 'output.log'))}")
        process = None

        with open(os.path.join(home, ".veltrix", "config.json")) as f:
            config = json.load(f)
        devices = {k: v for k, v in config.items() if k.startswith("device_")}
        centres = [v.get("DeviceCenterFrequency") for v in devices.values() if isinstance(v, dict)]
        assert CENTRE in centres, f"no device section with the centre {CENTRE}: {json.dumps(devices)[:2000]}"
    finally:
        if process is not None:
            # Still running, or it ended on its own while the script waited: either way its last
            # words (an abort's or a sanitizer's report) belong in the failure's output.
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    process.kill()
            sys.stdout.write(output_tail(os.path.join(work, "output.log")))
        if os.environ.get("VELTRIX_NEWCOMER_KEEP"):
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


main()
