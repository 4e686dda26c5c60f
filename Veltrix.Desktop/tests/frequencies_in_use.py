#!/usr/bin/env python3
"""The "Frequencies" pane in use under a virtual X server of 1024x768, driven with the pointer and
the keys only, over a generated FM recording centred on 100 MHz (a station at +400 kHz with a 1 kHz
tone, one at -300 kHz with a 3 kHz tone) whose sound goes through a paced route into WAV files:

1. Start asks for the recording in the file picker; a click on the +400 kHz station in the
   waterfall tunes it, and the star stores it: the grid's first row shows it and frequencies.json
   holds 100400000.
2. The import button's picker, answered by keys, brings in a memory file holding 99700000 (the
   -300 kHz station): a second row. Two presses on that row (the fields locked) select it, then
   tune it: the 3 kHz tone stands 20 dB above the rest of the sound.
3. A double click on the list's tab opens its title for editing; a typed title and Enter rename it.
4. SIGTERM ends the program cleanly; frequencies.json holds the title and both entries in that
   list, and a second start shows both rows and the title as the first start drew them.

Run inside xvfb-run:

    frequencies_in_use.py <Veltrix.Desktop> <grab-screen> <make-iq-recording> <measure-tone> <alsa-pacer>

The pane is found in the grab by its own dark ground and its grid's header band; its controls lie
at the places its own fixed layout gives them from the pane's corner, the list's tab label and the
waterfall's stations where their pixels are. With VELTRIX_FREQUENCIES_KEEP
set, the work folder (recording, home, grabs, output) is kept.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
from desktop_under_x import (  # noqa: E402
    SLOWDOWN,
    ProgramRun,
    click,
    find_colour,
    key,
    open_streams,
    output_tail,
    paced_sound_route,
    tone_snr_after_now,
    type_text,
    viewable_window,
    waterfall_rows,
    wait_for_display,
    work_folder,
)

PROGRAM, GRAB, MAKE_IQ, MEASURE, PACER = sys.argv[1:6]
DEADLINE = 120.0 * SLOWDOWN
CENTRE = 100_000_000
RATE = 2_000_000
# The program plays the recording over and over: a short one does.
SECONDS = 10
AUDIO_RATE = 48000
STORED = (CENTRE + 400_000, 1000)
IMPORTED = (CENTRE - 300_000, 3000)
STATIONS = [f"{STORED[0] - CENTRE}:{STORED[1]}:0", f"{IMPORTED[0] - CENTRE}:{IMPORTED[1]}:-6"]
TITLE = "Evening FM"
# A message window's light button (below its texts, which are nearly as light).
# A tone heard clean stands this far above everything else in its stream.
CLEAN_DB = 20.0

# The pane's own layout (fixed sizes, not the screen's): the tool bar and the tab strip are 50 high,
# the grid's header 28 and its rows 26. The header is a grey band across the pane, over the pane's
# own darker ground.
BAND_GREY = (0x2D, 0x2D, 0x2D)
PANE_GROUND = (0x10, 0x10, 0x10)
# The grid's lines, between the header's cells too.
LINE_GREY = (0x40, 0x40, 0x40)
TOOL_BAR, TAB_STRIP, HEADER, ROW = 50, 50, 28, 26
# From the pane's corner to the middles of the tool bar's star and import button; the stretch of
# a row's first cell (the frequency) that holds its text; the stretch of the tab strip that holds
# the first list's tab label (the adder follows it).
TOOL_Y = 19
STAR_X = 19
IMPORT_X = 150
CELL_X = (5, 95)
TAB_LABEL_X = (4, 80)



def button_in(screen, box):
    """The centre of the one button in a message window's button bar: the commonest colour there
    other than the bar's own (read at its lower left corner), the theme's whichever it is."""
    x0, y0, w, h = box
    bar = screen.at(x0 + 3, y0 + h - 3)
    counts = {}
    for y in range(y0, min(y0 + h, screen.height), 2):
        for x in range(x0, min(x0 + w, screen.width), 2):
            c = screen.at(x, y)
            if max(abs(c[i] - bar[i]) for i in range(3)) > 8:
                counts[c] = counts.get(c, 0) + 1
    if not counts:
        return None
    fill = max(counts, key=counts.get)
    if counts[fill] < 100:
        return None
    return find_colour(screen, box, fill, tolerance=4)

def double_click(x, y):
    click(x, y, repeat=2, delay_ms=80)


def prepare_home(home):
    paced_sound_route(home, PACER, "frequencies_paced", os.path.join(home, "out.wav"), AUDIO_RATE)


def stored_file(home):
    """frequencies.json as the program last wrote it, or None while it is missing or half written."""
    try:
        with open(os.path.join(home, ".veltrix", "frequencies.json"), encoding="utf-8-sig") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def entries(document):
    return [e for e in (document or {}).get("StoredFrequencies") or [] if isinstance(e, dict)]


def holds(home, frequency):
    return any(e.get("FrequencyHz") == frequency for e in entries(stored_file(home)))


def grey(pixel, colour, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def light(pixel):
    """A pixel of text: the program draws its texts light on dark grounds."""
    return min(pixel) >= 150


def stations(screen, box):
    """[(x, y), ...]: the middles of the waterfall's bright stretches (a station with its full
    deviation is a twentieth or more of a two megahertz wide view), left to right; None until the
    waterfall shows one."""
    rows = waterfall_rows(screen, box)
    if not rows:
        return None
    x0, _, w, _ = box
    brightness = [sum(sum(screen.at(x, y)) for y in rows[::2]) for x in range(x0, x0 + w)]
    lo, hi = min(brightness), max(brightness)
    if hi - lo < 100 * len(rows[::2]):
        return None
    bright = [b > (lo + hi) / 2 for b in brightness] + [False]
    found, start = [], None
    for i, lit in enumerate(bright):
        if lit and start is None:
            start = i
        elif not lit and start is not None:
            if i - start >= w // 40:
                found.append(x0 + (start + i - 1) // 2)
            start = None
    if not found:
        return None
    row = (rows[0] + rows[-1]) // 2
    return [(x, row) for x in found]


class Pane:
    """Where the Frequencies pane lies in a grab: its left edge and width (the grid's header band
    across it) and the tops of its header, first row and tab strip."""

    def __init__(self, left, width, header_top, strip_top):
        self.left, self.width = left, width
        self.header_top, self.strip_top = header_top, strip_top
        self.top = header_top - TOOL_BAR

    @staticmethod
    def find(screen, window):
        """Scanning up a column at a third of the window's width from its bottom: the pane's own
        dark ground where the dock's lighter one ends (the pane's bottom, the tab strip 50 above
        it), then above the grid's rows the header's band, 28 high."""
        x0, y0, w, h = window
        x = x0 + w // 3
        y = y0 + h - 1
        while y > y0 and not grey(screen.at(x, y), PANE_GROUND, 1):
            y -= 1
        strip_top = y - TAB_STRIP + 1
        while y > y0 and not grey(screen.at(x, y), BAND_GREY, 1):
            y -= 1
        bottom = y
        while y > y0 and grey(screen.at(x, y - 1), BAND_GREY, 1):
            y -= 1
        header_top = y
        if y <= y0 or abs(bottom - header_top + 1 - HEADER) > 1 or header_top + HEADER > strip_top:
            return None
        # The header band's extent along its row is the pane's width.
        across = lambda x: grey(screen.at(x, header_top + 2), BAND_GREY, 1) or grey(screen.at(x, header_top + 2), LINE_GREY, 1)  # noqa: E731
        left = right = x
        while left > x0 and across(left - 1):
            left -= 1
        while right < x0 + w - 1 and across(right + 1):
            right += 1
        return Pane(left, right - left + 1, header_top, strip_top)

    def row_centre(self, row):
        return self.left + (CELL_X[0] + CELL_X[1]) // 2, self.header_top + HEADER + ROW * row + ROW // 2

    def rows_in_view(self):
        return (self.strip_top - (self.header_top + HEADER)) // ROW

    def cell_mask(self, screen, row):
        """The text pixels of a row's first cell (the frequency), as a set of offsets."""
        top = self.header_top + HEADER + ROW * row
        return frozenset((dx, dy) for dy in range(2, ROW - 2) for dx in range(CELL_X[0], CELL_X[1])
                         if light(screen.at(self.left + dx, top + dy)))

    def row_tint(self, screen, row):
        """The mean colour of a row's first cell away from its text."""
        top = self.header_top + HEADER + ROW * row
        pixels = [screen.at(self.left + dx, top + dy) for dy in (3, ROW - 4) for dx in range(CELL_X[0], CELL_X[1], 3)]
        return tuple(sum(p[i] for p in pixels) / len(pixels) for i in range(3))

    def tab_mask(self, screen, width=200):
        """The text pixels of the first list tab's label (and, as wide as asked, what follows)."""
        return frozenset((dx, dy) for dy in range(2, TAB_STRIP - 2) for dx in range(TAB_LABEL_X[0], width)
                         if light(screen.at(self.left + dx, self.strip_top + dy)))

    def title_editor_open(self, screen, width=300):
        """Whether the tab strip shows the title's editor: its focus frame is a strong blue."""
        return any(b > 200 and r < 60 for dy in range(TAB_STRIP) for dx in range(0, width, 2)
                   for r, _, b in [screen.at(self.left + dx, self.strip_top + dy)])

    def star(self):
        return self.left + STAR_X, self.top + TOOL_Y

    def import_button(self):
        return self.left + IMPORT_X, self.top + TOOL_Y

    def tab_label(self, screen):
        """The middle of the first list tab's label text."""
        mask = self.tab_mask(screen, TAB_LABEL_X[1])
        if len(mask) < 20:
            return None
        xs, ys = [p[0] for p in mask], [p[1] for p in mask]
        return self.left + (min(xs) + max(xs)) // 2, self.strip_top + (min(ys) + max(ys)) // 2


def alike(a, b):
    """Two text masks of the same text: at most a tenth of their pixels differ."""
    return len(a ^ b) <= 0.1 * max(len(a), len(b), 1)


class Run(ProgramRun):
    """One start of the program in the shared home."""

    def __init__(self, work, home, name):
        super().__init__(PROGRAM, GRAB, work, home, name, DEADLINE)

    def keep(self, name):
        shutil.copy(os.path.join(self.work, "screen.ppm"), os.path.join(self.work, name))

    def pane(self):
        return self.wait("the Frequencies pane's header and tabs", lambda: Pane.find(self.grab(), self.window))

    def answer_picker(self, path):
        self.wait("the file picker", self.picker_shown)
        key("ctrl+l")
        type_text(path)
        key("Return")
        self.wait("the file picker to close", lambda: not self.picker_shown())

    def start_through_the_picker(self, recording):
        play = self.wait("the green play button", self.play_button)
        click(*play)
        self.answer_picker(recording)
        self.wait("the recording to play", lambda: self.play_button() is None and open_streams(self.home))

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise SystemExit("the program did not end on SIGTERM")
        if self.process.returncode != 0:
            raise SystemExit(f"exit {self.process.returncode} after SIGTERM:\n{output_tail(self.log)}")


def tone_snr(run, tone_hz):
    """The tone's SNR in the open stream, heard clean within eight seconds of now."""
    path = run.wait("an open sound stream", lambda: (open_streams(run.home) or [None])[0])
    return tone_snr_after_now(run.wait, MEASURE, path, tone_hz, CLEAN_DB, 8.0, AUDIO_RATE)


def first_run(work, home, recording, mvb, figures):
    run = Run(work, home, "first")
    try:
        run.start_through_the_picker(recording)
        x0, y0, w, h = run.window
        pane = run.pane()
        print(f"Frequencies pane at x {pane.left - x0}..{pane.left - x0 + pane.width}, y {pane.top - y0}.."
              f"{pane.strip_top + TAB_STRIP - y0} of the window: {pane.rows_in_view()} rows in view", flush=True)
        assert pane.rows_in_view() >= 4, f"the grid shows only {pane.rows_in_view()} rows"

        # The +400 kHz station, right of the centre, in the receiver's waterfall above the pane.
        above = (x0, y0, pane.width, pane.top - y0)
        # Both stations, the +400 kHz one to the right.
        found = run.wait("the two stations in the waterfall",
                         lambda: (lambda f: f if f and len(f) == 2 else None)(stations(run.grab(), above)))
        run.keep("waterfall.ppm")
        column, row = found[-1]
        click(column, row)
        snr = tone_snr(run, STORED[1])
        figures["clicked station, 1 kHz"] = snr
        assert snr >= CLEAN_DB, f"the clicked station's 1 kHz tone stands only {snr:.1f} dB above the rest"

        # The star: the grid's first row and the file.
        click(*pane.star())
        run.wait("frequencies.json to hold the stored station", lambda: holds(home, STORED[0]))
        run.wait("the grid's first row", lambda: len(pane.cell_mask(run.grab(), 0)) > 20)
        stored_mask = pane.cell_mask(run.grab(), 0)
        run.keep("stored.ppm")

        # The import through its picker, by the keys.
        with open(mvb, "w") as f:
            f.write("Frequency,Scan,Mode,Description,UTC,SubMode,Bandwidth,Port,Threshold\n"
                    f"{IMPORTED[0]},N,FM,Station two,00:00,,150K,AntA,0\n")
        click(*pane.import_button())
        run.answer_picker(mvb)
        run.wait("frequencies.json to hold the imported station", lambda: holds(home, IMPORTED[0]))
        # The import's report comes in a message window of its own, titled as the pane: its Ok.
        _, box = run.wait("the import's report", lambda: viewable_window(lambda line: '"Frequencies"' in line))
        bx, by, bw, bh = box
        buttons = (bx, by + 2 * bh // 3, bw, bh - 2 * bh // 3)
        ok = run.wait("the report's Ok button", lambda: button_in(run.grab(), buttons))
        click(*ok)
        run.wait("the report to close", lambda: viewable_window(lambda line: '"Frequencies"' in line) is None)
        run.wait("the grid's second row", lambda: len(pane.cell_mask(run.grab(), 1)) > 20)
        screen = run.grab()
        run.keep("imported.ppm")
        masks = [pane.cell_mask(screen, 0), pane.cell_mask(screen, 1)]
        imported_row = 1 if alike(masks[0], stored_mask) else 0
        assert alike(masks[1 - imported_row], stored_mask), "the stored row's text changed with the import"
        assert not alike(masks[0], masks[1]), "both rows show the same frequency"

        # Locked, a first press selects the row and the next one tunes it.
        unselected = pane.row_tint(screen, imported_row)
        click(*pane.row_centre(imported_row))
        run.wait("the row to show as selected",
                 lambda: sum(abs(a - b) for a, b in zip(pane.row_tint(run.grab(), imported_row), unselected)) > 30)
        click(*pane.row_centre(imported_row))
        snr = tone_snr(run, IMPORTED[1])
        figures["imported row tuned, 3 kHz"] = snr
        assert snr >= CLEAN_DB, f"after the row's presses the 3 kHz tone stands only {snr:.1f} dB above the rest"

        # The list's title, typed into its tab.
        before = pane.tab_mask(run.grab())
        double_click(*run.wait("the list's tab label", lambda: pane.tab_label(run.grab())))
        run.wait("the title's editor", lambda: not alike(pane.tab_mask(run.grab()), before))
        type_text(TITLE)
        key("Return")
        run.wait("frequencies.json to hold the title",
                 lambda: any(l.get("Title") == TITLE for l in (stored_file(home) or {}).get("Lists") or []))
        # The rows and the label as the user sees them once the editor has closed (a slow build
        # draws the last keys a while after the file has the title).
        screen = run.wait("the title's editor to close",
                          lambda: (lambda s: None if pane.title_editor_open(s) else s)(run.grab()))
        run.keep("renamed.ppm")
        shown = {"rows": [pane.cell_mask(screen, 0), pane.cell_mask(screen, 1)], "tab": pane.tab_mask(screen)}
        run.terminate()
    finally:
        run.end()
    return shown


def second_run(work, home, first):
    run = Run(work, home, "second")
    try:
        def same_as_before():
            screen = run.grab()
            pane = Pane.find(screen, run.window)
            if not pane:
                return None
            rows = [pane.cell_mask(screen, 0), pane.cell_mask(screen, 1)]
            # The selection is not kept: the rows' text is compared, whatever their tint.
            same_rows = all(len(r) > 20 and any(alike(r, f) for f in first["rows"]) for r in rows) \
                and not alike(rows[0], rows[1])
            return same_rows and alike(pane.tab_mask(screen), first["tab"]) and not pane.cell_mask(screen, 2)

        run.wait("the stored rows and the title after a restart", same_as_before)
        run.keep("second-start.ppm")
        run.terminate()
    finally:
        run.end()


def main():
    began = time.monotonic()
    wait_for_display()
    figures = {}

    def at_end():
        print("tone SNR (dB): " + ", ".join(f"{k} {v:.1f}" for k, v in figures.items()), flush=True)
        print(f"run time {time.monotonic() - began:.0f} s", flush=True)

    with work_folder("veltrix-frequencies-", "VELTRIX_FREQUENCIES_KEEP", at_end) as (work, home):
        recording = os.path.join(work, "fm-100MHz.wav")
        subprocess.run([MAKE_IQ, recording, str(CENTRE), str(RATE), str(SECONDS), *STATIONS], check=True)
        prepare_home(home)
        first = first_run(work, home, recording, os.path.join(work, "stations.mvb"), figures)

        document = stored_file(home)
        print(f"frequencies.json after SIGTERM: {json.dumps(document)[:2000]}", flush=True)
        lists = [l for l in (document or {}).get("Lists") or [] if l.get("Title") == TITLE]
        assert len(lists) == 1, f"no single list titled {TITLE!r}"
        kept = sorted(e.get("FrequencyHz") for e in entries(document) if e.get("ListId") == lists[0].get("Id"))
        assert kept == sorted([STORED[0], IMPORTED[0]]), f"the list holds {kept}"

        second_run(work, home, first)


if __name__ == "__main__":
    main()
