#!/usr/bin/env python3
"""The program in everyday use under a virtual X server of 1024x768, driven as a person would with
the pointer and the keys, over a generated recording of three AM stations (each its own tone, at
whole steps of the default 100 kHz tuning step from the centre) whose sound goes through a paced
route into WAV files, one per stream:

1. Start asks for the recording in the file picker; the pane is switched to synchronous AM with
   an 8 kHz filter and the display to another FFT rate.
2. Zoomed in, a frequency typed into the digits outside the view is tuned: its station's tone.
3. "+" adds a receiver with a pane of its own; unmuted and tuned by a click on its own waterfall,
   its stream carries its station's tone while the first receiver's keeps its own.
4. That pane is floated and docked back (its window closed); Stop, then Start asks for the
   recording again and the first receiver plays the same station.
5. Ctrl+Q ends the program cleanly and stores the frequency, mode, filter, zoom, display rate and
   device (the recording, chosen below a known server's entries); a second start opens the
   recording at Start and plays that station again, and stores the same again.

Run inside xvfb-run:

    everyday_use.py <Veltrix.Desktop> <grab-screen> <make-iq-recording> <measure-tone> <alsa-pacer>

The controls are found where the default layout puts them at 1024x768 (the play button by its
colour). With VELTRIX_EVERYDAY_KEEP set, the work folder (recording, home, grabs, output) is kept.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import (  # noqa: E402
    SLOWDOWN,
    ProgramRun,
    changed_share,
    click,
    close_window,
    key,
    open_streams,
    output_tail,
    paced_sound_route,
    tone_snr_after_now,
    type_text,
    wait_for_display,
    window_id,
    work_folder,
)

PROGRAM, GRAB, MAKE_IQ, MEASURE, PACER = sys.argv[1:6]
DEADLINE = 180.0 * SLOWDOWN
CENTRE = 100_000_000
RATE = 1_000_000
# The program plays the recording over and over: a short one does.
SECONDS = 10
AUDIO_RATE = 48000
# The first receiver's station before "+", the added receiver's, the one typed while zoomed.
TYPED = (CENTRE + 300_000, 3000)
ADDED = (CENTRE - 200_000, 2000)
STATIONS = [f"am:{CENTRE + 100_000 - CENTRE}:1000:0", f"am:{ADDED[0] - CENTRE}:{ADDED[1]}:0",
            f"am:{TYPED[0] - CENTRE}:{TYPED[1]}:0"]
ZOOM_CLICKS = 5
SAM = 7
# A tone heard clean stands this far above everything else in its stream.
CLEAN_DB = 20.0
# Where the default layout at 1024x768 puts things, from the main window's corner: the main pane's
# zoom-in button, mode and filter lists and digits; the added pane's float button and waterfall strip (the pane
# takes the lower half of the main column); the spectrum's plot, which spans the whole recording
# before zooming.
ZOOM_IN = (609, 88)
MODE_LIST = (656, 200)
FILTER_LIST = (656, 231)
DIGITS = (255, 150)
# Boxes (x, y, width, height) where the open lists lie, and the digits and the frequency axis.
DEVICE_POPUP = (48, 128, 220, 156)
MODE_POPUP = (588, 220, 138, 280)
FILTER_POPUP = (588, 251, 138, 160)
DIGITS_BOX = (125, 128, 265, 45)
AXIS = (0, 223, 440, 30)
ADDED_FLOAT = (138, 328)
# In the strip's upper half: while the pane plays, the lower half's middle answers as the touch
# zoom buttons.
ADDED_WATERFALL_Y = 541
PLOT_LEFT, PLOT_WIDTH = 8, 430
# The distances from the play button to the device list, to "+" and to the display settings in
# the pane's tool bar, and the FFT rate slider's track in those settings.
ADD_FROM_PLAY = 306
DEVICE_FROM_PLAY = 122
DISPLAY_FROM_PLAY = 377
FFT_RATE_TRACK = (590, 224)
DEFAULT_FFT_RATE = 25


def prepare_home(home):
    paced_sound_route(home, PACER, "everyday_paced", os.path.join(home, "out.wav"), AUDIO_RATE)


class Run(ProgramRun):
    """One start of the program in the shared home."""

    def __init__(self, work, home, name):
        super().__init__(PROGRAM, GRAB, work, home, name, DEADLINE)
        assert self.window[2] == 1024, \
            f"the places of the controls are those of a 1024-wide window, not of {self.window}"

    def at(self, point):
        return self.window[0] + point[0], self.window[1] + point[1]

    def box(self, box):
        return self.window[0] + box[0], self.window[1] + box[1], box[2], box[3]

    def choose(self, what, at, popup, *keys):
        """Opens a drop-down list by a click, moves in it by keys and takes the entry by Return,
        each step once the list has answered the one before (popup: where the open list lies)."""
        before = self.grab()
        click(*at)
        self.wait(f"{what} to open", lambda: changed_share(before, self.grab(), self.box(popup)) > 0.2)
        opened = self.grab()
        key(*keys, "Return")
        self.wait(f"{what} to close", lambda: changed_share(opened, self.grab(), self.box(popup)) > 0.2)

    def start_through_the_picker(self, recording):
        """Start, as the green button, answered in the picker by the recording's path."""
        play = self.wait("the green play button", self.play_button)
        click(*play)
        self.wait("the file picker after Start", self.picker_shown)
        key("ctrl+l")
        type_text(recording)
        key("Return")
        self.wait("the recording to play", lambda: self.play_button() is None and open_streams(self.home))
        self.stop_at = play

    def stop(self):
        # The stop button stands where the play button did.
        click(*self.stop_at)
        self.wait("the pane to stop", self.play_button)

    def quit(self):
        key("ctrl+q")
        self.process.wait(timeout=DEADLINE)
        if self.process.returncode != 0:
            raise SystemExit(f"exit {self.process.returncode}:\n{output_tail(self.log)}")
        with open(os.path.join(self.home, ".veltrix", "config.json")) as f:
            return json.load(f)

    def end(self):
        super().end(signal_first=True)


def tone_snr(run, path, tone_hz, want_clean=True):
    """The tone's SNR in a stream, heard clean (or, with want_clean false, not heard) within five
    seconds of now."""
    return tone_snr_after_now(run.wait, MEASURE, path, tone_hz, CLEAN_DB, 5.0, AUDIO_RATE, want_clean)


def the_stream_with(run, tone_hz):
    """(path, SNR) of the open stream that carries the tone clean, or of the best one."""
    results = []
    for path in open_streams(run.home):
        results.append((tone_snr(run, path, tone_hz), path))
        if results[-1][0] >= CLEAN_DB:
            break
    snr, path = max(results)
    return path, snr


def stored(config):
    """What the program stores of the receiver and the device for the next start."""
    state = config["application_state"]
    devices = {k: v for k, v in config.items() if k.startswith("device_")}
    return {
        "frequency": state.get("DeviceTunedFrequency"),
        "mode": state.get("Demodulator"),
        "bandwidth": state.get("FilterBandwidth"),
        "zoom": state.get("ViewZoom"),
        "fft rate": state.get("DisplayFftRate"),
        "device": state.get("LastDeviceName"),
        "device section frequency": sorted(v.get("DeviceTunedFrequency") for v in devices.values()),
    }


def first_run(work, home, recording, figures):
    run = Run(work, home, "first")
    try:
        # The server's three entries come first in the device list; the recording is the fourth.
        play = run.wait("the green play button", run.play_button)
        run.choose("the device list", (play[0] + DEVICE_FROM_PLAY, play[1]), DEVICE_POPUP, "Down", "Down", "Down")
        run.start_through_the_picker(recording)
        # Where the stop button now stands: the tool bar's row while playing.
        play = run.stop_at

        # Synchronous AM with its 8 kHz filter: neither the pane's first AM with 6 kHz nor the
        # broadcast FM the band suggests, so a start that loses them is heard. SAM stands two below
        # WFM in the list, 8K one below 6K.
        run.choose("the mode list", run.at(MODE_LIST), MODE_POPUP, "Down", "Down")
        run.choose("the filter list", run.at(FILTER_LIST), FILTER_POPUP, "Down")

        # The display's FFT rate off its default of 25 by a click on its slider's track. The
        # settings are open exactly while their tool-bar toggle shows itself on: its box in the
        # still tool bar looks unlike before the click, and like it again once they close.
        display = (play[0] + DISPLAY_FROM_PLAY, play[1])
        toggle = (display[0] - 10, display[1] - 10, 20, 20)
        unchecked = run.grab()
        click(*display)
        run.wait("the display settings", lambda: changed_share(unchecked, run.grab(), toggle) > 0.3)
        click(*run.at(FFT_RATE_TRACK))
        key("Escape")
        run.wait("the display settings to close", lambda: changed_share(unchecked, run.grab(), toggle) < 0.05)

        # Zoomed in on the centre, the typed station lies outside the view. Typed into the digits
        # after a double click (in kilohertz, then Enter).
        before = run.grab()
        click(*run.at(ZOOM_IN), repeat=ZOOM_CLICKS)
        run.wait("the view to zoom", lambda: changed_share(before, run.grab(), run.box(AXIS)) > 0.05)
        before = run.grab()
        click(*run.at(DIGITS), repeat=2)
        run.wait("the digits to take a frequency", lambda: changed_share(before, run.grab(), run.box(DIGITS_BOX)) > 0.05)
        before = run.grab()
        type_text(str(TYPED[0] // 1000), delay_ms=50)
        key("Return")
        run.wait("the digits to show the typed frequency",
                 lambda: changed_share(before, run.grab(), run.box(DIGITS_BOX)) > 0.05)
        main_stream, snr = the_stream_with(run, TYPED[1])
        figures["typed while zoomed"] = snr
        assert snr >= CLEAN_DB, f"the typed station's {TYPED[1]} Hz tone stands only {snr:.1f} dB above the rest"

        # "+": a pane of its own below the main one, playing through a stream of its own.
        before = run.grab()
        click(play[0] + ADD_FROM_PLAY, play[1])
        run.wait("the added receiver's pane",
                 lambda: changed_share(before, run.grab(), (0, 320, 440, 230)) > 0.3)
        run.wait("the added receiver's stream", lambda: len(open_streams(home)) >= 2)
        x = PLOT_LEFT + round((ADDED[0] - (CENTRE - RATE / 2)) / RATE * PLOT_WIDTH)
        click(*run.at((x, ADDED_WATERFALL_Y)))
        added_stream = [p for p in open_streams(home) if p != main_stream][0]
        figures["added receiver, its station"] = tone_snr(run, added_stream, ADDED[1])
        figures["first receiver, its station beside it"] = tone_snr(run, main_stream, TYPED[1])
        figures["first receiver, the added one's tone"] = tone_snr(run, main_stream, ADDED[1], want_clean=False)
        assert figures["added receiver, its station"] >= CLEAN_DB, figures
        assert figures["first receiver, its station beside it"] >= CLEAN_DB, figures
        assert figures["first receiver, the added one's tone"] < CLEAN_DB - 10, figures

        # Floated: a window of its own; closed, the pane docks back into the main window.
        title = "Primary SP - VRX0"
        click(*run.at(ADDED_FLOAT))
        floating = run.wait("the floating pane", lambda: window_id(lambda line: f'"{title}"' in line))
        close_window(floating)
        run.wait("the pane to dock back", lambda: window_id(lambda line: f'"{title}"' in line) is None)

        # Stop, then Start asks for the recording again; the same station plays.
        run.stop()
        run.start_through_the_picker(recording)
        _, snr = the_stream_with(run, TYPED[1])
        figures["after Stop and Start"] = snr
        assert snr >= CLEAN_DB, f"after Stop and Start the {TYPED[1]} Hz tone stands only {snr:.1f} dB above the rest"

        config = run.quit()
    finally:
        run.end()
    return stored(config)


def second_run(work, home, recording, figures):
    run = Run(work, home, "second")
    try:
        run.start_through_the_picker(recording)
        _, snr = the_stream_with(run, TYPED[1])
        figures["second start"] = snr
        assert snr >= CLEAN_DB, f"after a restart the {TYPED[1]} Hz tone stands only {snr:.1f} dB above the rest"
        config = run.quit()
    finally:
        run.end()
    return stored(config)


def main():
    wait_for_display()
    figures = {}

    def at_end():
        print("tone SNR (dB): " + ", ".join(f"{k} {v:.1f}" for k, v in figures.items()), flush=True)

    with work_folder("veltrix-everyday-", "VELTRIX_EVERYDAY_KEEP", at_end) as (work, home):
        recording = os.path.join(work, "am-100MHz.wav")
        subprocess.run([MAKE_IQ, recording, str(CENTRE), str(RATE), str(SECONDS), *STATIONS], check=True)
        prepare_home(home)
        # A remote server known from before (nothing listens on its port): its entries head the
        # device list, so a start that does not select the last device used would try it first.
        os.mkdir(os.path.join(home, ".veltrix"), 0o700)
        with open(os.path.join(home, ".veltrix", "config.json"), "w") as f:
            json.dump({"networkserver_sources": [{"ip_address": "127.0.0.1", "port": 9, "display_name": "Shack"}]}, f)

        first = first_run(work, home, recording, figures)
        print(f"stored after the first run: {first}", flush=True)
        assert first["frequency"] == TYPED[0] and first["device section frequency"] == [TYPED[0]], first
        assert first["mode"] == SAM and first["bandwidth"] == 8000 and first["device"] == "IQ File", first
        assert first["zoom"] == ZOOM_CLICKS and first["fft rate"] != DEFAULT_FFT_RATE, first

        for path in open_streams(home):
            os.remove(path)
        second = second_run(work, home, recording, figures)
        print(f"stored after the second run: {second}", flush=True)
        assert second == first, f"{second} != {first}"


if __name__ == "__main__":
    main()
