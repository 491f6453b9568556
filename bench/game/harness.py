#!/usr/bin/env python3
"""Whole-game performance harness: plays the real binary with --perf and merges the reports.

  harness.py BEATROLL OUT.json [--short] [--check] [--keep] [--alignment DEVICE] [--loudness]

Runs (each in a fresh data folder):
  start      cold (empty cache: the soundtrack renders in the background) and warm (cache kept)
             start-up to the first interactive frame, and a cold launch until every song is ready
  song       the first shipped song with the autoplay bot, headless; the 120 bpm test click
             track as well, headless and windowed (xvfb)
  endless    a song won in a first launch, then played on endlessly for ten loops, headless
  alignment  a real-time windowed run on SDL's disk audio device: each obstacle's pass against
             the click heard in the recording, over a full song and five endless loops
--short keeps every kind of run but shortens them (no shipped song, two endless loops, one
aligned song, no cold start when BEATROLL_E2E_CACHE holds a rendered soundtrack); it checks
that the harness works, not the figures. --check fails when a run or figure is missing;
--keep leaves the work folder (scripts, reports, the recording) in place.
--loudness plays the first shipped song in a real window on a PulseAudio server of the harness's
own and reports the output's loudness during the run (EBU R128) at the default volumes.
--alignment DEVICE runs the beat alignment alone on that device (disk: SDL's disk device; pulse: a
PulseAudio server of the harness's own with a null sink, its monitor recorded with parec) and
reports alignment.medianAbsMs, maxAbsMs and obstacles (the full song and five endless loops;
one song with --short).
"""
import bisect
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
from array import array

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TEST_SONGS = os.path.join(ROOT, "tests", "e2e", "songs.json")
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1280x1400x24"]
WINDOW = ["--window", "540x1170"]

# A first launch starts its run through the tutorial with a finger put down; the bot takes it.
FIRST_RUN = "frames 2\ndown 0.5 0.55\nframes 1\nautoplay on\nup\n"
# A later launch picks the song on the song screen and taps the world screen.
LATER_RUN = ("frames 2\nclick MusicSelection.bfsForStartingGame.0\nuntil screen == world timeout 10\n"
             "frames 60\nautoplay on\ntap 0.5 0.5\n")


class Work:
    """Assets (shipped, optionally with the test songs) and data folders under one temp dir."""

    def __init__(self, keep):
        self.root = tempfile.mkdtemp(prefix="beatroll-perf-")
        self.keep = keep
        self.cache = None

    def assets(self, test_songs):
        path = os.path.join(self.root, "assets-test" if test_songs else "assets-shipped")
        if not os.path.isdir(path):
            os.makedirs(path)
            shipped = os.path.join(ROOT, "assets")
            for entry in os.listdir(shipped):
                os.symlink(os.path.join(shipped, entry), os.path.join(path, entry))
            if test_songs:
                shutil.copy(TEST_SONGS, os.path.join(path, "songs.json"))
        return path

    def data(self, name, with_cache=True):
        path = os.path.join(self.root, "data-" + name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        if with_cache and self.cache:
            shutil.copytree(self.cache, os.path.join(path, "cache", "music"))
        return path

    def done(self):
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)


def play(binary, work, name, script, data, test_songs=True, headless=True, env=None, timeout=900, usage=None):
    """One launch; returns (report or None, exit code, wall seconds). `usage`, a dict, gets the
    launch's peak resident memory in MB and its CPU seconds."""
    script_path = os.path.join(work.root, name + ".script")
    with open(script_path, "w") as f:
        f.write(script)
    perf = os.path.join(work.root, name + ".perf.json")
    if os.path.exists(perf):
        os.remove(perf)
    cmd = [binary, "--seed", "7", "--assets", work.assets(test_songs), "--data-dir", data,
           "--script", script_path, "--perf", perf]
    cmd = cmd + ["--headless"] if headless else XVFB + cmd + WINDOW
    run_env = dict(os.environ)
    run_env.setdefault("SDL_AUDIODRIVER", "dummy")
    run_env.update(env or {})
    t0 = time.monotonic()
    child = subprocess.Popen(cmd, env=run_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    timer = threading.Timer(timeout, child.kill)
    timer.start()
    stdout = child.stdout.read()
    # wait4 reaps the launch with its own resource use (its peak resident memory).
    _, status, rusage = os.wait4(child.pid, 0)
    timer.cancel()
    wall = time.monotonic() - t0
    proc = subprocess.CompletedProcess(cmd, os.waitstatus_to_exitcode(status), stdout)
    if usage is not None:
        usage["peakRssMb"] = round(rusage.ru_maxrss / 1024.0, 1)
        usage["cpuSeconds"] = round(rusage.ru_utime + rusage.ru_stime, 3)  # every thread, the driver's too
    report = None
    if os.path.exists(perf):
        with open(perf) as f:
            report = json.load(f)
    if proc.returncode != 0:
        tail = "\n".join(proc.stdout.strip().splitlines()[-3:])
        print(f"  [{name}] exit code {proc.returncode}: {tail}", file=sys.stderr)
    return report, proc.returncode, wall


# ---- figures from one report ------------------------------------------------------------

def stats(s):
    return {k: round(s[k], 3) for k in ("median", "p99", "max")} | {"frames": s["count"]}


def run_figures(report):
    marks = report["marks"]
    chunk = marks.get("chunk", {"frames": [], "total": 0})
    gen = marks.get("generation", {"frames": []})
    worst_chunk = max((c["gameMs"] for c in chunk["frames"]), default=0.0)
    return {
        "frames": report["frames"],
        "gameMs": stats(report["run"]["game"]),
        "renderMs": stats(report["run"]["render"]),
        "phasesMedianMs": {k: round(v["median"], 4) for k, v in report["run"]["phases"].items()},
        "generation": [{"frame": g["frame"], "ms": g["ms"], "gameMs": g["gameMs"], "renderMs": g["renderMs"]}
                       for g in gen["frames"]],
        "chunks": {"created": chunk["total"], "frames": len(chunk["frames"]),
                   "worstFrameGameMs": round(worst_chunk, 3),
                   "list": [{"frame": c["frame"], "count": c["count"], "ms": c["ms"], "gameMs": c["gameMs"]}
                            for c in chunk["frames"]]},
        "peakRssKb": report["memory"]["peakKb"],
    }


def read_state(report, label):
    for s in report["sections"]:
        if s["label"] == label:
            return s
    return None


# ---- runs -------------------------------------------------------------------------------

def start_up(binary, work, short):
    out = {}
    script = "frames 1\nquit\n"
    if work.cache is None:
        usage = {}
        rep, code, wall = play(binary, work, "start-cold", script, work.data("cold", with_cache=False), usage=usage)
        out["cold"] = {"interactiveSeconds": round(rep["interactive"]["seconds"], 3) if rep else None,
                       "processSeconds": round(wall, 3), "peakRssMb": usage.get("peakRssMb"), "exit": code}
        # The soundtrack renders in the background: another first launch waits until all of it
        # is ready, and its cache serves the other runs.
        usage = {}
        rep, code, wall = play(binary, work, "start-cold-ready", "until SongPreparation.allReady == true timeout 600\nquit\n",
                               work.data("cold-ready", with_cache=False), usage=usage)
        out["coldReady"] = {"processSeconds": round(wall, 3), "peakRssMb": usage.get("peakRssMb"), "exit": code}
        work.cache = os.path.join(work.root, "data-cold-ready", "cache", "music")
    usage = {}
    rep, code, wall = play(binary, work, "start-warm", script, work.data("warm"), usage=usage)
    out["warm"] = {"interactiveSeconds": round(rep["interactive"]["seconds"], 3) if rep else None,
                   "processSeconds": round(wall, 3), "peakRssMb": usage.get("peakRssMb"), "exit": code}
    return out


def song_runs(binary, work, short):
    out = {}
    win = FIRST_RUN + "until screen != running timeout 400\nexpect screen == won\nquit\n"
    if not short:
        rep, code, _ = play(binary, work, "song-shipped", win, work.data("shipped"), test_songs=False)
        if rep:
            fig = run_figures(rep)
            fig["won"] = code == 0
            out["shippedHeadless"] = fig
    rep, code, _ = play(binary, work, "song-headless", win, work.data("headless"))
    if rep:
        out["clickHeadless"] = run_figures(rep) | {"won": code == 0}
    rep, code, _ = play(binary, work, "song-window", win, work.data("window"), headless=False)
    if rep:
        out["clickWindow"] = run_figures(rep) | {"won": code == 0}
    return out


def endless_script(loops, extra_wait=""):
    # Each section's start sample takes the live objects by kind (chunks, plants ...) with it.
    lines = [LATER_RUN, "perf section loop1 objects\n"]
    for n in range(2, loops + 1):
        lines.append(f"until AudioHandler.difficultyStep >= {n - 1} timeout 300\nperf section loop{n} objects\n")
    lines.append(extra_wait or f"until AudioHandler.difficultyStep >= {loops} timeout 300\n")
    lines.append("quit\n")
    return "".join(lines)


def memory_figures(loops):
    """What the resident memory of the endless loops is made of, beside the plain growth figure.

    The plain figure (last sample of loop 1 against that of the last loop) compares two different
    worlds: the view holds 2 to 5 terrain chunks, so the live objects change from loop to loop,
    and loop 1 still stands on the start area's sparser chunks. Here:
      breakdown   loop 1 -> last (last samples): how much of the growth is the live heap (objects,
                  meshes, colliders), how much is heap the allocator keeps free after a larger world
                  went (its high-water mark), how much the profiler's own frame records (their pages
                  become resident as they fill), and the rest (heap pages not yet touched, the others)
      sameWorld   RSS at the starts of two loops that begin with the same live world (same chunk
                  count, plants within 2 %), every start at the same point of the song (its end, as
                  the speed-up begins; loop 1 starts at the tap instead and is left out): the
                  growth that is not the world, with and without the profiler's records
    """
    def kb(loop, key):
        v = loop.get(key)
        return v.get("last", 0) if isinstance(v, dict) else (v or 0)

    a, b = loops[0], loops[-1]
    rss = kb(b, "rssKb") - kb(a, "rssKb")
    heap = kb(b, "heapKb") - kb(a, "heapKb")
    free = kb(b, "heapFreeKb") - kb(a, "heapFreeKb")
    own = kb(b, "profilerKb") - kb(a, "profilerKb")
    out = {"breakdown": {"rssKb": rss, "liveHeapKb": heap, "allocatorFreeKb": free, "profilerKb": own,
                         "restKb": rss - heap - free - own, "objects": [kb(a, "objects"), kb(b, "objects")]}}
    if not kb(b, "heapKb"):  # no heap figures under this allocator
        for k in ("liveHeapKb", "allocatorFreeKb", "restKb"):
            out["breakdown"][k] = None

    def world(loop):
        st = loop["start"]
        return st.get("chunks"), st.get("plants")

    later = [l for l in loops[1:] if l["start"].get("rssKb") and l["start"].get("chunks") is not None]
    same = None
    if later:
        last = later[-1]
        chunks, plants = world(last)
        for l in later[:-1]:
            c, p = world(l)
            if c == chunks and plants and p and abs(p - plants) <= 0.02 * plants:
                same = l
                break
    if same:
        s0, s1 = same["start"], later[-1]["start"]
        grow = s1["rssKb"] - s0["rssKb"]
        own = (s1.get("profilerKb") or 0) - (s0.get("profilerKb") or 0)
        out["sameWorld"] = {"loops": [same["loop"], later[-1]["loop"]], "chunks": s1["chunks"],
                            "plants": [s0["plants"], s1["plants"]], "rssKb": [s0["rssKb"], s1["rssKb"]],
                            "growthPercent": round(100.0 * grow / s0["rssKb"], 2),
                            "growthLessProfilerPercent": round(100.0 * (grow - own) / s0["rssKb"], 2)}
    return out


def win_first(binary, work, data):
    _, code, _ = play(binary, work, "endless-first", FIRST_RUN + "until screen == won timeout 120\nframes 30\nquit\n", data)
    return code == 0


def endless(binary, work, short):
    loops = 2 if short else 10
    data = work.data("endless")
    if not win_first(binary, work, data):
        return {"error": "the first launch did not win the song"}
    rep, code, _ = play(binary, work, "endless", endless_script(loops), data)
    if not rep:
        return {"error": "no report"}
    out = {"completed": code == 0, "loops": []}
    for s in rep["sections"]:
        if not s["label"].startswith("loop"):
            continue
        start = s.get("atStart") or {}
        counts = start.get("counts") or {}
        out["loops"].append({
            "loop": int(s["label"][4:]), "frames": s["frames"], "seconds": round(s["seconds"], 2),
            "gameMs": stats(s["game"]), "renderMs": stats(s["render"]),
            "rssKb": s["rssKb"], "objects": s["objects"], "heapKb": s.get("heapKb"),
            "heapFreeKb": s.get("heapFreeKb"), "profilerKb": s.get("profilerKb"),
            "start": {"frame": start.get("frame"), "rssKb": start.get("rssKb"), "heapKb": start.get("heapKb"),
                      "profilerKb": start.get("profilerKb"), "objects": start.get("objects"),
                      "chunks": counts.get("chunks"), "plants": counts.get("plants")},
        })
    if len(out["loops"]) >= 2:
        first, last = out["loops"][0]["rssKb"]["last"], out["loops"][-1]["rssKb"]["last"]
        out["rssGrowthPercent"] = round(100.0 * (last - first) / first, 2) if first else None
        out["memory"] = memory_figures(out["loops"])
    chunks = rep["marks"].get("chunk", {"frames": []})["frames"]
    out["worstChunkFrameGameMs"] = round(max((c["gameMs"] for c in chunks), default=0.0), 3)
    return out


# ---- beat alignment ---------------------------------------------------------------------

def onsets(path, rate, channels, threshold=0.008, floor=0.0015):
    """Click onsets (seconds into the recording): the first-difference of the signal rising
    above `threshold` after at least 120 ms below it, traced back to where it left `floor`
    (the accented clicks rise faster than the others). The test song's clicks are 1.3-1.8 kHz
    tones (about 0.016 through the filter at the default music volume); its bass notes stay
    under 0.001, since the difference filter passes little of them."""
    data = array("f")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    n = len(data) // channels

    def diff(i):
        return abs(data[i * channels] - data[(i - 1) * channels]) if i > 0 else 0.0

    quiet_needed = int(0.12 * rate)
    back = int(0.03 * rate)
    found, quiet = [], quiet_needed
    for i in range(n):
        if diff(i) >= threshold:
            if quiet >= quiet_needed:
                j = i
                while j > i - back and max(diff(k) for k in range(max(j - 48, 0), j)) > floor:
                    j -= 48
                found.append(j / rate)
            quiet = 0
        else:
            quiet += 1
    return found


def interpolate(xs, ys, x):
    lo, hi = 0, len(xs) - 1
    if x <= xs[0]:
        return ys[0] + (x - xs[0])
    if x >= xs[-1]:
        return ys[-1] + (x - xs[-1])
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if xs[mid] <= x:
            lo = mid
        else:
            hi = mid
    t = (x - xs[lo]) / (xs[hi] - xs[lo]) if xs[hi] > xs[lo] else 0.0
    return ys[lo] + t * (ys[hi] - ys[lo])


def fit_beats(stretch):
    """Period and phase of a stretch of clicks: a least-squares line through the clicks against
    their beat numbers. The median spacing and the median offset to it give a first line; the
    beat numbers then come from the line itself as it takes in more of the stretch, and a click
    more than a quarter beat off it (an effect sound taken for one) is left out. Clicks through the
    pitch shifter stand up to about 10 ms off their beat (the time-stretcher picks its splice
    points), so the median spacing alone is off by as much as a percent: over a loop of 30 beats,
    a drift of 100 ms that was in the measurement, not in the game."""
    gaps = sorted(b - a for a, b in zip(stretch, stretch[1:]))
    period = gaps[len(gaps) // 2]
    offsets = sorted((t - stretch[0]) - round((t - stretch[0]) / period) * period for t in stretch)
    phase = stretch[0] + offsets[len(offsets) // 2]
    for reach in (8, 16, 32, 64, 1 << 30):
        ks, ts = [], []
        for t in stretch:
            k = round((t - phase) / period)
            if k <= reach and abs(t - phase - k * period) < period / 4:
                ks.append(k)
                ts.append(t)
        n = len(ks)
        if n < 3:
            break
        mk, mt = sum(ks) / n, sum(ts) / n
        kk = sum((k - mk) ** 2 for k in ks)
        if kk <= 0:
            break
        period = sum((k - mk) * (t - mt) for k, t in zip(ks, ts)) / kk
        phase = mt - period * mk
    # Last, the line again without the clicks that stand far off it (a cut-short first click, an
    # effect's onset near a beat), which would tilt it.
    for _ in range(2):
        pairs = [(round((t - phase) / period), t) for t in stretch]
        off = sorted(abs(t - phase - k * period) for k, t in pairs)
        limit = max(3.0 * off[len(off) // 2], 0.004)
        pairs = [(k, t) for k, t in pairs if abs(t - phase - k * period) <= limit]
        if len(pairs) < 3:
            break
        mk = sum(k for k, _ in pairs) / len(pairs)
        mt = sum(t for _, t in pairs) / len(pairs)
        kk = sum((k - mk) ** 2 for k, _ in pairs)
        if kk <= 0:
            break
        period = sum((k - mk) * (t - mt) for k, t in pairs) / kk
        phase = mt - period * mk
    return period, phase


def beat_grid(clicks):
    """The song's grid from the clicks heard (seconds into the recording): each stretch of
    clicks (the song once per loop; the pause between loops is silent) gets its period and phase
    from a line through its clicks (an effect sound may hide a click, the first may be cut short).
    The grid goes on past either end of a stretch, up to halfway to the next: a loop's first and
    last obstacles may stand on beats where no click is heard (before the clip's first click, under
    the sound of the loop's end), and their beat is where the line puts it."""
    stretches = []
    for i, t in enumerate(clicks):
        if i == 0 or t - clicks[i - 1] > 1.5:
            stretches.append([])
        stretches[-1].append(t)
    stretches = [st for st in stretches if len(st) >= 4]
    grid = []
    for i, stretch in enumerate(stretches):
        period, phase = fit_beats(stretch)
        before = (stretch[0] - stretches[i - 1][-1]) / 2 if i > 0 else 1.5
        after = (stretches[i + 1][0] - stretch[-1]) / 2 if i + 1 < len(stretches) else 1.5
        first = math.ceil((stretch[0] - before - phase) / period)
        last = math.floor((stretch[-1] + after - phase) / period)
        grid += [phase + k * period for k in range(first, last + 1)]
    return grid


def pass_walls(rep):
    """Each obstacle's pass (game time) as the steady-clock seconds since the process start,
    through the frames' clocks."""
    times, walls = rep["clock"]["time"], rep["clock"]["wall"]
    return [interpolate(times, walls, e[1]) for e in rep["marks"].get("pass", {"events": []})["events"]]


def loop_errors(rep):
    """The engine's own phase error (game time against the music as the mixer places it) at each
    pass's frame, in ms: what the clock loop leaves, apart from where the mixer puts the sound."""
    marks = rep["marks"]
    by_frame = {e[0]: e[1] for e in marks.get("clockError", {"events": []})["events"]}
    out = sorted(abs(by_frame[e[0]]) for e in marks.get("pass", {"events": []})["events"] if e[0] in by_frame)
    return {"medianAbsMs": round(out[len(out) // 2], 2), "maxAbsMs": round(out[-1], 2)} if out else None


def nearest_errors(passes, beats):
    """Each pass against the nearest beat heard, in ms (positive: the pass came late)."""
    beats = sorted(beats)
    out = []
    for p in passes:
        i = bisect.bisect_left(beats, p)
        near = [beats[j] for j in (i - 1, i) if 0 <= j < len(beats)]
        if near:
            out.append((p - min(near, key=lambda b: abs(b - p))) * 1e3)
    return out


def pulse_alignment(rep, recording, stamps, loops, data):
    if len(stamps) < 10:
        return {"error": "the sink's monitor recorded too little"}
    clock = rep["clock"]
    start_ns = clock["startNanos"]
    slope, base = arrival_line(stamps)
    heard = local_arrival(stamps, slope)
    grid = beat_grid(onsets(recording, PULSE_RATE, 2))
    errors = nearest_errors(pass_walls(rep), [(heard(g * PULSE_RATE) - start_ns) * 1e-9 for g in grid])
    if not errors:
        return {"error": "no obstacle passes or no clicks"}
    absolute = sorted(abs(e) for e in errors)
    signed = sorted(errors)
    return {
        "device": "pulse", "obstacles": len(errors), "clicks": len(grid),
        "medianAbsMs": round(absolute[len(absolute) // 2], 2), "maxAbsMs": round(absolute[-1], 2),
        "medianSignedMs": round(signed[len(signed) // 2], 2),
        "deviceRateRatio": round(1e9 / slope / PULSE_RATE, 5),
        "clockLoop": loop_errors(rep),
        "outputLatencyMs": round(rep["notes"].get("audioLatencySeconds", 0.0) * 1e3, 2),
        "serverLatencyMs": round(rep["notes"]["audioServerLatencySeconds"] * 1e3, 2)
        if "audioServerLatencySeconds" in rep["notes"] else None,
        # Against one lower edge through the whole recording (the measurement's earlier form).
        "wholeRunLine": whole_line_errors(rep, grid, base, slope, start_ns),
        "effects": effect_timing(rep, recording, PULSE_RATE,
                                 lambda t: (heard(t * PULSE_RATE) - start_ns) * 1e-9 - rep["notes"].get("audioLatencySeconds", 0.0),
                                 data),
        "loudness": recording_loudness(recording, PULSE_RATE, (grid[0], grid[-1])),
        "errorsMs": [round(e, 2) for e in errors],
    }


def whole_line_errors(rep, grid, base, slope, start_ns):
    errors = nearest_errors(pass_walls(rep), [(base + slope * g * PULSE_RATE - start_ns) * 1e-9 for g in grid])
    absolute = sorted(abs(e) for e in errors)
    return {"medianAbsMs": round(absolute[len(absolute) // 2], 2), "maxAbsMs": round(absolute[-1], 2)} if absolute else None


def local_arrival(stamps, slope, reach=48000):
    """Recording frame -> steady ns at which it left the sink: the lower edge of the stamps
    within a second either side. parec under a loaded machine may lose a stretch of the monitor
    (an overrun): everything after it then stands earlier in the recording than it was heard,
    which one edge through the whole run would take for late passes."""
    frames = [s[0] for s in stamps]
    edges = [s[1] - slope * s[0] for s in stamps]

    def heard(frame):
        lo = bisect.bisect_left(frames, frame - reach)
        hi = bisect.bisect_right(frames, frame + reach)
        if hi - lo < 4:
            lo, hi = max(0, lo - 4), min(len(frames), hi + 4)
        return min(edges[lo:hi]) + slope * frame

    return heard


# ---- effects and loudness in the recording ------------------------------------------------

def read_sound(path):
    """Interleaved float frames, channels and rate of a sound file, through libsndfile."""
    import ctypes
    import ctypes.util
    name = ctypes.util.find_library("sndfile")
    if not name:
        return None

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    lib = ctypes.CDLL(name)
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
    lib.sf_readf_float.restype = ctypes.c_int64
    lib.sf_readf_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    info = Info()
    f = lib.sf_open(path.encode(), 0x10, ctypes.byref(info))  # SFM_READ
    if not f:
        return None
    buf = (ctypes.c_float * (info.frames * info.channels))()
    got = lib.sf_readf_float(f, buf, info.frames)
    lib.sf_close(f)
    return list(buf[:got * info.channels]), info.channels, info.samplerate


def effect_templates(data, rate, seconds=0.06):
    """The opening `seconds` of the coin (1), gem (2) and death (3) sounds as the game renders them
    (the prepared files in the data folder's music cache), left channel, resampled to `rate`."""
    music = os.path.join(data, "cache", "music")
    out = {}
    for kind, name in ((1, "fx-coin-"), (2, "fx-gem-"), (3, "fx-die-")):
        files = [f for f in os.listdir(music) if f.startswith(name) and f.endswith(".ogg")] if os.path.isdir(music) else []
        sound = read_sound(os.path.join(music, files[0])) if files else None
        if not sound:
            continue
        samples, channels, src_rate = sound
        left = samples[0::channels]
        step = src_rate / rate
        n = min(int(seconds * rate), int((len(left) - 2) / step))
        out[kind] = [left[int(k * step)] + (left[int(k * step) + 1] - left[int(k * step)]) * (k * step - int(k * step))
                     for k in range(n)]
    return out


def effect_timing(rep, recording, rate, mixed_wall, data):
    """Each coin, gem and death sound: where its first frame stands in the recording (the best
    match of its opening 60 ms within 25 ms before and 45 ms after where it is due), as the wall
    time it was mixed for (`mixed_wall`: recording seconds -> seconds since the process start,
    less the output latency) against the frame that played it. "lateMs" is that difference: the
    sound starts at its frame's moment when it is about 0, a buffer late when about 10.7."""
    events = rep["marks"].get("effect", {"events": []})["events"]
    walls = rep["clock"]["wall"]
    if not events:
        return {"count": 0}
    left = array("f")
    with open(recording, "rb") as f:
        left.frombytes(f.read())
    if sys.byteorder != "little":
        left.byteswap()
    left = left[0::2]
    # Recording seconds -> mixed wall time is close to a line over a few seconds: invert it locally.
    templates = effect_templates(data, rate)
    names = {1: "coin", 2: "gem", 3: "death"}
    out = []
    total_s = len(left) / rate
    # A coarse table of mixed wall times through the recording, searched for each frame's moment.
    marks = [i * 0.5 for i in range(int(total_s / 0.5) + 1)]
    mark_walls = [mixed_wall(t) for t in marks]
    for frame, kind in events:
        kind = int(kind)
        if kind not in templates or frame >= len(walls):
            continue
        due_wall = walls[frame]
        i = bisect.bisect_left(mark_walls, due_wall)
        if i <= 0 or i >= len(marks):
            continue
        t = marks[i - 1] + (due_wall - mark_walls[i - 1]) / (mark_walls[i] - mark_walls[i - 1]) * 0.5
        tpl = templates[kind]
        energy = math.sqrt(sum(v * v for v in tpl)) or 1.0
        first, last = int((t - 0.025) * rate), int((t + 0.045) * rate)
        best, best_at = -1.0, None
        for at in range(max(first, 0), min(last, len(left) - len(tpl))):
            seg = left[at:at + len(tpl)]
            dot = sum(map(float.__mul__, tpl, seg))
            norm = math.sqrt(sum(map(float.__mul__, seg, seg))) or 1.0
            c = dot / (energy * norm)
            if c > best:
                best, best_at = c, at
        if best_at is None or best < 0.5:
            continue  # not told apart from the music there
        late = (mixed_wall(best_at / rate) - due_wall) * 1e3
        out.append({"kind": names[kind], "lateMs": round(late, 2), "match": round(best, 3)})
    if not out:
        return {"count": 0, "played": len(events)}
    lates = sorted(e["lateMs"] for e in out)
    absolute = sorted(abs(v) for v in lates)
    return {"count": len(out), "played": len(events), "medianLateMs": lates[len(lates) // 2],
            "minLateMs": lates[0], "maxLateMs": lates[-1], "maxAbsMs": absolute[-1],
            "byKind": {n: sum(1 for e in out if e["kind"] == n) for n in names.values()}, "list": out}


def recording_loudness(recording, rate, span):
    """Integrated loudness (EBU R128, libebur128) and the loudest momentary (400 ms) and short-term
    (3 s) loudness of the recording from the first to the last beat heard (`span`, seconds into
    it): the game's output during the runs at its default volumes."""
    import ctypes
    import ctypes.util
    name = ctypes.util.find_library("ebur128")
    if not name:
        return None
    lib = ctypes.CDLL(name)
    lib.ebur128_init.restype = ctypes.c_void_p
    lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_size_t]
    lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_loudness_momentary.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_loudness_shortterm.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_true_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    modes = 3 | 5 | 49  # momentary and short-term, integrated, true peak
    st = ctypes.c_void_p(lib.ebur128_init(2, int(rate), modes))
    data = array("f")
    with open(recording, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    rate = int(rate)
    hop = rate // 10  # 100 ms: the momentary and short-term figures are read after each
    momentary, short = -200.0, -200.0
    value = ctypes.c_double()
    buf = (ctypes.c_float * (hop * 2))()
    for at in range(max(0, int(span[0] * rate)), min(int(span[1] * rate), len(data) // 2 - hop + 1), hop):
        buf[:] = data[at * 2:(at + hop) * 2]
        lib.ebur128_add_frames_float(st, buf, hop)
        if lib.ebur128_loudness_momentary(st, ctypes.byref(value)) == 0 and math.isfinite(value.value):
            momentary = max(momentary, value.value)
        if lib.ebur128_loudness_shortterm(st, ctypes.byref(value)) == 0 and math.isfinite(value.value):
            short = max(short, value.value)
    lib.ebur128_loudness_global(st, ctypes.byref(value))
    integrated = value.value
    peak = 0.0
    for ch in (0, 1):
        lib.ebur128_true_peak(st, ch, ctypes.byref(value))
        peak = max(peak, value.value)
    lib.ebur128_destroy(ctypes.byref(st))
    return {"integratedLufs": round(integrated, 2), "maxMomentaryLufs": round(momentary, 2),
            "maxShortTermLufs": round(short, 2), "truePeakDbtp": round(20 * math.log10(peak), 2) if peak > 0 else None}


DEVICES = ("disk", "pulse")
PULSE_RATE = 48000


class PulseServer:
    """A PulseAudio server of the harness's own (a null sink, a socket in the work folder, no
    session bus), started as the user and stopped after; its sink's monitor is recorded by
    parec, each chunk stamped with the steady clock as it arrives."""

    def __init__(self, root):
        self.dir = os.path.join(root, "pulse")
        os.makedirs(self.dir, exist_ok=True)
        self.socket = os.path.join(self.dir, "native")
        config = os.path.join(self.dir, "server.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-null-sink sink_name=harness rate={PULSE_RATE} channels=2\n"
                    f"load-module module-native-protocol-unix auth-anonymous=1 socket={self.socket}\n"
                    "set-default-sink harness\n")
        # A fresh HOME and runtime folder keep the server off the user's own (cookie, pid file).
        self.env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=self.dir, PULSE_RUNTIME_PATH=self.dir,
                        PULSE_SERVER="unix:" + self.socket)
        self.log = open(os.path.join(self.dir, "server.log"), "w")
        self.server = subprocess.Popen(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "-F", config,
                                        "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"],
                                       env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.recorder = None
        for _ in range(100):
            if os.path.exists(self.socket):
                break
            time.sleep(0.05)

    def record(self, path):
        import threading
        self.stamps = []  # (frames received in all, steady-clock ns at arrival)
        self.recorder = subprocess.Popen(["parec", "-d", "harness.monitor", "--raw", "--format=float32le",
                                          f"--rate={PULSE_RATE}", "--channels=2", "--latency-msec=5"],
                                         env=self.env, stdout=subprocess.PIPE)
        self.out = open(path, "wb")

        def pump():
            got = 0
            fd = self.recorder.stdout.fileno()
            while True:
                chunk = os.read(fd, 8192)
                now = time.monotonic_ns()
                if not chunk:
                    break
                self.out.write(chunk)
                got += len(chunk)
                self.stamps.append((got // 8, now))

        self.thread = threading.Thread(target=pump, daemon=True)
        self.thread.start()

    def stop(self):
        if self.recorder:
            self.recorder.terminate()
            self.recorder.wait(timeout=10)
            self.thread.join(timeout=10)
            self.out.close()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
        self.log.close()


def arrival_line(stamps):
    """Frame -> steady ns through parec's chunks: the slope of a line through all of them, moved
    down to their lower edge (a chunk arrives no earlier than its last frame left the sink)."""
    mean_f = sum(s[0] for s in stamps) / len(stamps)
    mean_n = sum(s[1] for s in stamps) / len(stamps)
    sxx = sum((s[0] - mean_f) ** 2 for s in stamps)
    slope = sum((s[0] - mean_f) * (s[1] - mean_n) for s in stamps) / sxx
    base = min(s[1] - slope * s[0] for s in stamps)
    return slope, base


def alignment(binary, work, short, device="disk"):
    if device not in DEVICES:
        return {"error": f"no alignment measurement on the device \"{device}\" (have: {', '.join(DEVICES)})"}
    loops = 1 if short else 6  # the full song, then five endless loops
    data = work.data("align")
    if not win_first(binary, work, data):
        return {"error": "the first launch did not win the song"}
    recording = os.path.join(work.root, "recording.raw")
    if device == "pulse":
        if not shutil.which("pulseaudio") or not shutil.which("parec"):
            return {"error": "pulseaudio and parec (pulseaudio-utils) are needed"}
        server = PulseServer(work.root)
        try:
            server.record(recording)
            env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server.env["PULSE_SERVER"]}
            rep, code, _ = play(binary, work, "align", endless_script(loops), data, headless=False, env=env)
        finally:
            server.stop()
        stamps = server.stamps
        with open(os.path.join(work.root, "recording.stamps.json"), "w") as f:
            json.dump(stamps, f)
    else:
        # The disk device sleeps this many whole milliseconds per 512-frame buffer (10.67 ms), so
        # it runs a few percent off real time; the anchoring below takes that out.
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": recording, "SDL_DISKAUDIODELAY": "10"}
        rep, code, _ = play(binary, work, "align", endless_script(loops), data, headless=False, env=env)
    if not rep or "clock" not in rep:
        return {"error": f"no audio clock in the report (no {device} audio device?)"}
    rate = rep["notes"].get("audioRate", 48000)
    latency = rep["notes"].get("audioLatencySeconds", 0.0)
    clock = rep["clock"]
    if device == "pulse":
        return pulse_alignment(rep, recording, stamps, loops, data)
    # The recording is every frame the device mixed, in order: frame k was mixed when the
    # device's counter passed k. A line through the (frames, time) pairs gives each its
    # moment; it is heard one output latency later.
    pairs = sorted({(f, n) for f, n in zip(clock["audioFrames"], clock["audioNanos"]) if n > 0})
    if len(pairs) < 10:
        return {"error": "too few audio clock samples"}
    mean_f = sum(p[0] for p in pairs) / len(pairs)
    mean_n = sum(p[1] for p in pairs) / len(pairs)
    sxx = sum((p[0] - mean_f) ** 2 for p in pairs)
    slope = sum((p[0] - mean_f) * (p[1] - mean_n) for p in pairs) / sxx
    start_ns = clock["startNanos"]

    def global_wall(seconds_into_recording):
        frame = seconds_into_recording * rate
        return (mean_n + slope * (frame - mean_f) - start_ns) * 1e-9 + latency

    # The disk device's rate follows the machine's load (it sleeps whole milliseconds between
    # buffers), so one line through the whole run misplaces a frame by the drift around it; a
    # line through the pairs within a second either side of the frame places it where it was mixed.
    pair_frames = [p[0] for p in pairs]
    reach = rate

    def local_wall(seconds_into_recording):
        frame = seconds_into_recording * rate
        lo = bisect.bisect_left(pair_frames, frame - reach)
        hi = bisect.bisect_right(pair_frames, frame + reach)
        near = pairs[lo:hi]
        if len(near) < 4:
            return global_wall(seconds_into_recording)
        mf = sum(q[0] for q in near) / len(near)
        mn = sum(q[1] for q in near) / len(near)
        qxx = sum((q[0] - mf) ** 2 for q in near)
        if qxx <= 0:
            return global_wall(seconds_into_recording)
        k = sum((q[0] - mf) * (q[1] - mn) for q in near) / qxx
        return (mn + k * (frame - mf) - start_ns) * 1e-9 + latency

    grid = beat_grid(onsets(recording, rate, 2))
    # Game time to wall time through the frames.
    times, walls = clock["time"], clock["wall"]
    passes = [interpolate(times, walls, e[1]) for e in rep["marks"].get("pass", {"events": []})["events"]]

    def errors_against(beats):
        out = []
        for p in passes:
            nearest = min(beats, key=lambda b: abs(b - p)) if beats else None
            if nearest is not None:
                out.append((p - nearest) * 1e3)
        return out

    errors = errors_against([local_wall(g) for g in grid])
    if not errors:
        return {"error": "no obstacle passes or no clicks"}
    absolute = sorted(abs(e) for e in errors)
    signed = sorted(errors)
    whole = sorted(abs(e) for e in errors_against([global_wall(g) for g in grid]))
    return {
        "device": device, "obstacles": len(errors), "clicks": len(grid),
        "medianAbsMs": round(absolute[len(absolute) // 2], 2), "maxAbsMs": round(absolute[-1], 2),
        "medianSignedMs": round(signed[len(signed) // 2], 2),
        # The same against one line through the whole run (the measurement's earlier form).
        "wholeRunLine": {"medianAbsMs": round(whole[len(whole) // 2], 2), "maxAbsMs": round(whole[-1], 2)},
        "deviceRateRatio": round(1e9 / slope / rate, 5),
        "clockLoop": loop_errors(rep),
        "outputLatencyMs": round(latency * 1e3, 2),
        "effects": effect_timing(rep, recording, rate, lambda t: local_wall(t) - latency, data),
        "loudness": recording_loudness(recording, rate, (grid[0], grid[-1])),
        "errorsMs": [round(e, 2) for e in errors],
    }


def output_loudness(binary, work):
    """The first shipped song won by the bot in a real window on the harness's PulseAudio server at
    the default volumes; the loudness of the sink's monitor from the run's first to its last
    obstacle pass (effects included)."""
    if not shutil.which("pulseaudio") or not shutil.which("parec"):
        return {"error": "pulseaudio and parec (pulseaudio-utils) are needed"}
    recording = os.path.join(work.root, "loudness.raw")
    server = PulseServer(work.root)
    try:
        server.record(recording)
        env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server.env["PULSE_SERVER"]}
        win = FIRST_RUN + "until screen != running timeout 400\nquit\n"
        rep, code, _ = play(binary, work, "loudness", win, work.data("loudness"), test_songs=False, headless=False, env=env)
    finally:
        server.stop()
    if not rep or len(server.stamps) < 10:
        return {"error": "no run or no recording"}
    slope, base = arrival_line(server.stamps)
    start_ns = rep["clock"]["startNanos"]
    walls = pass_walls(rep)
    if len(walls) < 2:
        return {"error": "no obstacle passes"}
    span = [(w * 1e9 + start_ns - base) / slope / PULSE_RATE for w in (walls[0], walls[-1])]
    out = recording_loudness(recording, PULSE_RATE, span) or {"error": "libebur128 not found"}
    out["seconds"] = round(span[1] - span[0], 1)
    out["won"] = code == 0
    return out


# ---- table --------------------------------------------------------------------------------

def table(result):
    rows = []
    frame_ms = 1000.0 / 60.0

    def run_row(name, fig):
        g, r = fig["gameMs"], fig["renderMs"]
        rows.append(f"{name:<28} game {g['median']:6.3f} / {g['p99']:6.3f} / {g['max']:6.3f} ms"
                    f"   render {r['median']:6.3f} / {r['p99']:6.3f} / {r['max']:6.3f} ms"
                    f"   chunks {fig['chunks']['created']} (worst frame {fig['chunks']['worstFrameGameMs']:.3f} ms)"
                    f"   generation {max((x['gameMs'] for x in fig['generation']), default=0):.3f} ms")

    rows.append("Frame times: median / p99 / max; 60 Hz frame = 16.667 ms")
    for key, name in (("shippedHeadless", "first song, headless"), ("clickHeadless", "click track, headless"),
                      ("clickWindow", "click track, window")):
        if key in result.get("song", {}):
            run_row(name + ("" if result["song"][key].get("won") else " (lost)"), result["song"][key])
    e = result.get("endless", {})
    if e.get("loops"):
        rows.append("endless loops: RSS, heap in use and objects at the loop's last memory sample; at its start: "
                    "RSS, live chunks / plants")
    for loop in e.get("loops", []):
        g, st = loop["gameMs"], loop["start"]
        heap = loop.get("heapKb") or {}
        start = (f"   start RSS {st['rssKb'] / 1024:5.1f} MiB, {st['chunks']} chunks / {st['plants']} plants"
                 if st.get("rssKb") and st.get("chunks") is not None else "")
        rows.append(f"endless loop {loop['loop']:<2} {loop['seconds']:6.1f} s   game {g['median']:6.3f} / {g['p99']:6.3f} / "
                    f"{g['max']:6.3f} ms   RSS {loop['rssKb']['last'] / 1024:7.1f} MiB   heap {heap.get('last', 0) / 1024:5.1f} MiB"
                    f"   objects {loop['objects']['last']}{start}")
    if "rssGrowthPercent" in e:
        rows.append(f"resident memory growth loop 1 -> last (last samples): {e['rssGrowthPercent']} %")
    m = e.get("memory", {})
    if m.get("breakdown"):
        b = m["breakdown"]
        part = lambda v: "n/a" if v is None else f"{v / 1024:+.1f} MiB"
        rows.append(f"  of it: live heap {part(b['liveHeapKb'])} (objects {b['objects'][0]} -> {b['objects'][1]}), "
                    f"kept free by the allocator {part(b['allocatorFreeKb'])}, profiler records {part(b['profilerKb'])}, "
                    f"rest {part(b['restKb'])}")
    if m.get("sameWorld"):
        w = m["sameWorld"]
        rows.append(f"  same world (loops {w['loops'][0]} and {w['loops'][1]} start with {w['chunks']} chunks, "
                    f"{w['plants'][0]} / {w['plants'][1]} plants): {w['growthPercent']} %, "
                    f"{w['growthLessProfilerPercent']} % without the profiler's records")
    elif m:
        rows.append("  same world: no two loop starts with the same live world")
    s = result.get("start", {})
    for k in ("cold", "warm"):
        if k in s:
            rows.append(f"start-up {k}: {s[k]['interactiveSeconds']} s to the first interactive frame, "
                        f"{s[k]['processSeconds']} s for the process, peak resident {s[k].get('peakRssMb')} MB")
    if "coldReady" in s:
        rows.append(f"start-up cold until every song is ready: {s['coldReady']['processSeconds']} s for the process, "
                    f"peak resident {s['coldReady'].get('peakRssMb')} MB")
    a = result.get("alignment", {})
    if "medianAbsMs" in a:
        rows.append(f"beat alignment: {a['obstacles']} obstacles, median {a['medianAbsMs']} ms, max {a['maxAbsMs']} ms "
                    f"(signed median {a['medianSignedMs']} ms, device rate x{a['deviceRateRatio']})")
        fx = a.get("effects") or {}
        if fx.get("count"):
            rows.append(f"effects: {fx['count']} of {fx['played']} found in the recording, start after their frame "
                        f"median {fx['medianLateMs']} ms, {fx['minLateMs']} .. {fx['maxLateMs']} ms")
        loud = a.get("loudness")
        if loud:
            rows.append(f"output loudness: {loud['integratedLufs']} LUFS integrated, momentary max "
                        f"{loud['maxMomentaryLufs']} LUFS, true peak {loud['truePeakDbtp']} dBTP")
    elif a:
        rows.append(f"beat alignment: {a.get('error')}")
    targets = result.get("targets", {})
    for k, v in targets.items():
        rows.append(f"target {k}: {'holds' if v['holds'] else 'FAILS'} ({v['value']} vs {v['limit']})")
    _ = frame_ms
    return "\n".join(rows)


def targets(result):
    out = {}
    worst, p99 = 0.0, 0.0
    for fig in result.get("song", {}).values():
        worst = max(worst, fig["gameMs"]["max"])
        p99 = max(p99, fig["gameMs"]["p99"])
    for loop in result.get("endless", {}).get("loops", []):
        worst = max(worst, loop["gameMs"]["max"])
        p99 = max(p99, loop["gameMs"]["p99"])
    frame = 1000.0 / 60.0
    out["worst game frame <= 25% of 16.67 ms"] = {"value": round(worst, 3), "limit": round(0.25 * frame, 3),
                                                  "holds": worst <= 0.25 * frame}
    out["p99 game frame <= 10% of 16.67 ms"] = {"value": round(p99, 3), "limit": round(0.10 * frame, 3),
                                                "holds": p99 <= 0.10 * frame}
    g = result.get("endless", {}).get("rssGrowthPercent")
    if g is not None:
        out["RSS growth loop 1 -> 10 < 5 %"] = {"value": g, "limit": 5, "holds": g < 5}
    w = result.get("endless", {}).get("memory", {}).get("sameWorld")
    if w is not None:
        out["RSS growth at the same live world < 5 %"] = {"value": w["growthPercent"], "limit": 5,
                                                          "holds": w["growthPercent"] < 5}
    a = result.get("alignment", {})
    if "maxAbsMs" in a:
        out["beat alignment max <= 10 ms"] = {"value": a["maxAbsMs"], "limit": 10, "holds": a["maxAbsMs"] <= 10}
    w = result.get("start", {}).get("warm", {}).get("interactiveSeconds")
    if w is not None:
        out["warm start < 1 s"] = {"value": w, "limit": 1, "holds": w < 1}
    peaks = [result.get("start", {}).get(k, {}).get("peakRssMb") for k in ("cold", "coldReady")]
    peaks = [p for p in peaks if p is not None]
    if peaks:
        c = max(peaks)
        out["cold start peak resident < 400 MB"] = {"value": c, "limit": 400, "holds": c < 400}
    p = result.get("start", {}).get("cold", {}).get("processSeconds")
    if p is not None:
        out["cold start process <= 3 s"] = {"value": p, "limit": 3, "holds": p <= 3}
    return out


def check(result):
    """The short form's test: every run reported, with sane figures (no timing limits)."""
    problems = []

    def need(cond, what):
        if not cond:
            problems.append(what)

    need((result["start"].get("warm", {}).get("interactiveSeconds") or 0) > 0, "warm start-up time")
    for key in ("clickHeadless", "clickWindow"):
        fig = result["song"].get(key)
        need(fig is not None, f"song run {key}")
        if fig:
            need(fig["frames"] > 60 and fig["gameMs"]["frames"] > 0, f"{key}: frames")
            need(fig["gameMs"]["max"] > 0 and fig["renderMs"]["max"] > 0, f"{key}: frame times")
            need(fig["chunks"]["created"] > 0, f"{key}: chunk creation marked")
            need(len(fig["generation"]) > 0, f"{key}: generation marked")
            need(fig["peakRssKb"] > 0, f"{key}: resident memory")
    loops = result["endless"].get("loops", [])
    need(len(loops) >= 2, "endless loops")
    for loop in loops:
        need(loop["rssKb"]["last"] > 0 and loop["objects"]["last"] > 0, f"loop {loop['loop']}: memory and objects")
        need((loop["start"].get("rssKb") or 0) > 0 and (loop["start"].get("chunks") or 0) > 0,
             f"loop {loop['loop']}: memory and chunks at its start")
    a = result["alignment"]
    need(a.get("obstacles", 0) > 0 and a.get("clicks", 0) > 0, f"beat alignment: {a.get('error', 'no passes')}")
    for p in problems:
        print("harness check failed: " + p, file=sys.stderr)
    return not problems


def main():
    argv = sys.argv[1:]
    device = None
    if "--alignment" in argv:
        i = argv.index("--alignment")
        if i + 1 >= len(argv) or argv[i + 1].startswith("--"):
            print("--alignment needs a device (disk or pulse)", file=sys.stderr)
            return 2
        device = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    args = [a for a in argv if not a.startswith("--")]
    short = "--short" in argv
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary, out_path = os.path.abspath(args[0]), os.path.abspath(args[1])
    work = Work(keep="--keep" in sys.argv)
    result = {"short": short}
    if "--loudness" in argv:
        try:
            result["loudness"] = output_loudness(binary, work)
        finally:
            work.done()
        with open(out_path, "w") as f:
            json.dump(result, f, indent=1)
        print(json.dumps(result["loudness"]))
        return 0
    if device is not None:
        try:
            t0 = time.monotonic()
            result["alignment"] = alignment(binary, work, short, device)
            result["harnessSeconds"] = round(time.monotonic() - t0, 1)
        finally:
            work.done()
        a = result["alignment"]
        os.makedirs(os.path.dirname(out_path), exist_ok=True)
        with open(out_path, "w") as f:
            json.dump(result, f, indent=1)
        print(table(result))
        print(f"written: {out_path} ({result.get('harnessSeconds')} s)")
        if "--check" in argv and not (a.get("obstacles", 0) > 0 and a.get("clicks", 0) > 0):
            print("harness check failed: beat alignment: " + a.get("error", "no passes"), file=sys.stderr)
            return 1
        return 0
    try:
        t0 = time.monotonic()
        # A rendered soundtrack given from outside (the test suite's) spares the cold start.
        given = os.environ.get("BEATROLL_E2E_CACHE")
        if short and given and os.path.isdir(os.path.join(given, "cache", "music")):
            work.cache = os.path.join(given, "cache", "music")
        result["start"] = start_up(binary, work, short)
        result["song"] = song_runs(binary, work, short)
        result["endless"] = endless(binary, work, short)
        result["alignment"] = alignment(binary, work, short)
        result["targets"] = targets(result)
        result["harnessSeconds"] = round(time.monotonic() - t0, 1)
    finally:
        work.done()
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w") as f:
        json.dump(result, f, indent=1)
    print(table(result))
    print(f"written: {out_path} ({result.get('harnessSeconds')} s)")
    if "--check" in sys.argv and not check(result):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
