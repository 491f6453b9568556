#!/usr/bin/env python3
"""Peak memory and wall time of a first launch with long imported songs.

Makes FILES drum loops of MINUTES each (each at its own tempo, so none is a copy of another) in the
music folder of a fresh data folder, then runs a script that quits at its first frame
(`frames 1`, `quit`; frame 0 is the first interactive one) under /usr/bin/time -v. Imports the
cache lacks are analysed in the background after that frame: with --ready the script waits until
every song is ready (`until SongPreparation.allReady == true`) before it quits, so the peak covers
every analysis. Prints one JSON line per binary: peak resident memory (MB) and wall seconds.

    bench/music/import_memory.py build/beatroll [PEER_BINARY] [--files 4] [--minutes 20] [--ready]
"""
import argparse
import array
import json
import math
import os
import random
import re
import shutil
import subprocess
import tempfile
import wave

RATE = 44100


def bar(bpm, seed):
    """One bar of four beats: a kick on each beat, a noise hat on each eighth, stereo 16-bit."""
    rng = random.Random(seed)
    frames = int(round(4 * 60.0 / bpm * RATE))
    out = [0.0] * frames
    beat = frames / 4.0
    for b in range(4):
        start = int(b * beat)
        for i in range(min(4000, frames - start)):
            t = i / RATE
            out[start + i] += 0.7 * math.exp(-t * 25.0) * math.sin(2 * math.pi * (50.0 + 80.0 * math.exp(-t * 40.0)) * t)
    for e in range(8):
        start = int(e * beat / 2)
        for i in range(min(1500, frames - start)):
            out[start + i] += 0.15 * math.exp(-i / RATE * 120.0) * rng.uniform(-1.0, 1.0)
    pcm = array.array("h")
    for v in out:
        s = max(-32767, min(32767, int(v * 30000)))
        pcm.extend((s, s))
    return pcm.tobytes()


def make_files(folder, files, minutes):
    os.makedirs(folder, exist_ok=True)
    for n in range(files):
        bpm = 100 + 12 * n
        one = bar(bpm, n)
        bars = int(minutes * 60 * bpm / 60 / 4)
        with wave.open(os.path.join(folder, f"long{n}.wav"), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            for _ in range(bars):
                w.writeframes(one)
        old = os.path.getmtime(os.path.join(folder, f"long{n}.wav")) - 3600
        os.utime(os.path.join(folder, f"long{n}.wav"), (old, old))


def run(binary, music, ready):
    data = tempfile.mkdtemp(prefix="beatroll-import-memory-")
    try:
        os.symlink(music, os.path.join(data, "music"))
        script = os.path.join(data, "quit.script")
        with open(script, "w") as f:
            f.write("frames 1\n" + ("until SongPreparation.allReady == true timeout 7200\n" if ready else "") + "quit\n")
        p = subprocess.run(["/usr/bin/time", "-v", binary, "--headless", "--data-dir", data, "--script", script],
                           capture_output=True, text=True)
        imported = os.path.join(data, "cache", "music", "imports")
        prepared = [n for n in os.listdir(imported) if n.endswith(".ogg")] if os.path.isdir(imported) else []
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
        wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", p.stderr).group(1)
        parts = [float(x) for x in wall.split(":")]
        seconds = sum(v * 60 ** (len(parts) - 1 - i) for i, v in enumerate(parts))
        return {"binary": binary, "exit": p.returncode, "peakMB": round(rss / 1024.0, 1), "wallSeconds": seconds,
                "preparedCopies": len(prepared)}
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--files", type=int, default=4)
    ap.add_argument("--minutes", type=float, default=20.0)
    ap.add_argument("--ready", action="store_true", help="quit once every song is ready, not at the first frame")
    args = ap.parse_args()
    root = tempfile.mkdtemp(prefix="beatroll-import-music-")
    try:
        music = os.path.join(root, "music")
        make_files(music, args.files, args.minutes)
        for b in args.binaries:
            r = run(os.path.abspath(b), music, args.ready)
            r.update(files=args.files, minutes=args.minutes, ready=args.ready)
            print(json.dumps(r), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
