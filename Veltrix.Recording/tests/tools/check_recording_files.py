#!/usr/bin/env python3
"""Reads the recorder's files with python3's wave module or with soxi, as other programs do.

  check_recording_files.py make <recording-file-maker> <folder>   writes the files into a new folder
  check_recording_files.py wave|soxi <folder>                     reads them

Making the files converts several gigabytes of samples, so both readers check one set.
"""
import os
import struct
import subprocess
import sys
import shutil


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)


def tail_frame(path):
    with open(path, "rb") as f:
        f.seek(-4, os.SEEK_END)
        return struct.unpack("<hh", f.read(4))


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def make(maker, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([maker, folder], check=True)


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
        print("ok")
        return
    reader, folder = sys.argv[1], sys.argv[2]
    p = lambda name: os.path.join(folder, name)
    check(os.path.getsize(p("empty.wav")) == 80, "an empty recording is its 80-byte header")
    with open(p("empty.wav"), "rb") as f:
        head = f.read(80)
    check(head[0:4] == b"RIFF" and struct.unpack("<I", head[4:8])[0] == 72, "RIFF size 72")
    check(head[12:16] == b"JUNK", "the room for ds64 is a JUNK chunk")
    with open(p("thousand.wav"), "rb") as f:
        head = f.read(80)
    check(struct.unpack("<I", head[4:8])[0] == 4072 and struct.unpack("<I", head[76:80])[0] == 4000,
          "1000 frames: RIFF size 4072, data 4000")
    large = {"riff_limit.wav": (0xFFFFFFB4, b"RIFF"), "rf64.wav": (0xFFFFFFB8, b"RF64"),
             "crashed.wav": (0x100000000 + 4000, b"RF64")}
    for name, (data, kind) in large.items():
        with open(p(name), "rb") as f:
            check(f.read(4) == kind, name + " is " + kind.decode())
        check(os.path.getsize(p(name)) == 80 + data, name + " ends after its data")
        check(tail_frame(p(name)) == (8192, -8192), name + " keeps its last frame")

    if reader == "wave":
        import wave
        with wave.open(p("empty.wav")) as w:
            check(w.getnframes() == 0 and w.getnchannels() == 2 and w.getframerate() == 48000, "empty")
        with wave.open(p("thousand.wav")) as w:
            check(w.getnframes() == 1000 and w.getsampwidth() == 2, "1000 frames")
        with wave.open(p("values.wav")) as w:
            values = struct.unpack("<8h", w.readframes(4))
        check(values == (16384, -16384, 32767, -32768, 32767, 32767, 0, -32768),
              "converted values %s" % (values,))
        with wave.open(p("riff_limit.wav")) as w:
            check(w.getnframes() == 0xFFFFFFB4 // 4, "the largest RIFF file")
    else:
        check(soxi("-s", p("empty.wav")) == "0", "soxi: 0 samples")
        check(soxi("-s", p("thousand.wav")) == "1000", "soxi: 1000 samples")
        check(soxi("-r", p("thousand.wav")) == "48000" and soxi("-c", p("thousand.wav")) == "2", "soxi: format")
        check(soxi("-b", p("values.wav")) == "16", "soxi: 16 bits")
        for name, (data, kind) in large.items():
            check(soxi("-s", p(name)) == str(data // 4), "soxi: %s holds %d frames" % (name, data // 4))
        check(soxi("-t", p("rf64.wav")).lower() in ("wav", "rf64", "w64"), "soxi reads an RF64 file")
    print("ok")


if __name__ == "__main__":
    main()
