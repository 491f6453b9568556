#!/usr/bin/env python3
"""Windowed drawing cost side by side: this build at its quality levels against another build.

  quality.py BEATROLL OTHER OUT.json [--rounds N] [--idle-seconds S] [--skip-runs] [--skip-idle]
             [--levels auto,high] [--also NAME=BINARY ...]

Under xvfb (llvmpipe), 540 x 1170, every launch in a fresh data folder with the soundtrack
already rendered:
  runs  the first shipped song with the autoplay bot (a first launch), windowed, --perf; the
        builds' launches alternate (A B C A B C ...) so that a drifting machine moves all alike.
        Figures: render phase median / p99 per frame, peak resident memory (the game's own).
  idle  the home screen of a later launch, untouched: the process's CPU time (every thread,
        llvmpipe's included, from /proc) over S seconds in cores, then the same with the window
        unmapped (minimised).
OTHER is a build that may not know --quality; it runs with its own defaults. Prints a table and
writes OUT.json.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402  (Work, play, FIRST_RUN)

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime of every thread


def wait_for(path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return True
        time.sleep(0.1)
    return False


def idle(binary, work, data, extra, seconds, warm=8.0):
    """Home screen CPU in cores: open, then unmapped. None where it could not be measured."""
    info = os.path.join(work.root, "idle-info")
    for p in (info,):
        if os.path.exists(p):
            os.remove(p)
    inner = f'echo $$ $DISPLAY $XAUTHORITY > {info}; exec "$0" "$@"'
    cmd = harness.XVFB + ["sh", "-c", inner, binary, "--seed", "7", "--assets", work.assets(False),
                          "--data-dir", data] + harness.WINDOW + extra
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    child = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    out = {"openCores": None, "minimisedCores": None}
    try:
        if not wait_for(info, 30):
            return out
        with open(info) as f:
            pid_text, display, xauth = (f.read().split() + ["", "", ""])[:3]
        pid = int(pid_text)
        time.sleep(warm)
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        out["openCores"] = round((cpu_seconds(pid) - c0) / (time.monotonic() - t0), 4)
        xenv = dict(os.environ, DISPLAY=display, XAUTHORITY=xauth)
        found = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=xenv, capture_output=True, text=True)
        windows = found.stdout.split()
        if not windows:
            found = subprocess.run(["xdotool", "search", "--name", "Beatroll"], env=xenv, capture_output=True, text=True)
            windows = found.stdout.split()
        for w in windows:
            subprocess.run(["xdotool", "windowunmap", w], env=xenv, capture_output=True)
        time.sleep(2.0)
        c0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        out["minimisedCores"] = round((cpu_seconds(pid) - c0) / (time.monotonic() - t0), 4)
        os.kill(pid, signal.SIGTERM)
        child.wait(timeout=30)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
    return out


def run_figures(report, usage):
    render = report["run"]["render"]
    return {"renderMedianMs": round(render["median"], 3), "renderP99Ms": round(render["p99"], 3),
            "frames": report["frames"], "peakRssMb": round(report["memory"]["peakKb"] / 1024.0, 1),
            "launchPeakRssMb": usage.get("peakRssMb"),
            # CPU of every thread per frame (llvmpipe's included): the work, less moved by a busy
            # machine than the render phase's wall time
            "cpuMsPerFrame": round(1000.0 * usage["cpuSeconds"] / report["frames"], 2) if usage.get("cpuSeconds") else None}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("other")
    ap.add_argument("out")
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--idle-seconds", type=float, default=20.0)
    ap.add_argument("--skip-runs", action="store_true")
    ap.add_argument("--skip-idle", action="store_true")
    ap.add_argument("--levels", default="auto,high")
    ap.add_argument("--also", action="append", default=[], metavar="NAME=BINARY",
                    help="a further build run with its own defaults in every round (e.g. today's main)")
    args = ap.parse_args()
    binary, other = os.path.abspath(args.binary), os.path.abspath(args.other)
    work = harness.Work(keep=False)
    result = {"runs": {}, "idle": {}}
    try:
        # The soundtrack renders once, in a cold headless launch that waits for every song (they
        # render in the background); every later folder copies it.
        _, code, _ = harness.play(binary, work, "cold", "until SongPreparation.allReady == true timeout 400\nquit\n",
                                  work.data("cold", with_cache=False),
                                  test_songs=False)
        work.cache = os.path.join(work.root, "data-cold", "cache", "music")
        configs = [(f"this --quality {lv}", binary, ["--quality", lv]) for lv in args.levels.split(",") if lv]
        configs.append(("other", other, []))
        for entry in args.also:
            name, _, path = entry.partition("=")
            configs.append((name, os.path.abspath(path), []))
        win = harness.FIRST_RUN + "until screen != running timeout 400\nexpect screen == won\nquit\n"
        if not args.skip_runs:
            for r in range(args.rounds):
                for name, exe, extra in configs:
                    usage = {}
                    rep, code, _ = play_with(exe, work, f"run-{r}", win, work.data(f"run-{r}"), extra, usage)
                    if rep:
                        result["runs"].setdefault(name, []).append(run_figures(rep, usage) | {"won": code == 0})
                    print(f"  {name} round {r + 1}: {result['runs'].get(name, [{}])[-1]}", flush=True)
        if not args.skip_idle:
            later = work.data("later-base")
            harness.play(binary, work, "later-first", harness.FIRST_RUN + "until screen == won timeout 200\nframes 30\nquit\n",
                         later, test_songs=False)
            for r in range(args.rounds):
                for name, exe, extra in configs:
                    data = os.path.join(work.root, f"data-idle-{r}")
                    shutil.rmtree(data, ignore_errors=True)
                    shutil.copytree(later, data)
                    fig = idle(exe, work, data, extra, args.idle_seconds)
                    result["idle"].setdefault(name, []).append(fig)
                    print(f"  idle {name} round {r + 1}: {fig}", flush=True)
    finally:
        work.done()

    def med(rows, key):
        vals = [row[key] for row in rows if row.get(key) is not None]
        return round(statistics.median(vals), 3) if vals else None

    summary = {}
    for name in set(result["runs"]) | set(result["idle"]):
        rows, idles = result["runs"].get(name, []), result["idle"].get(name, [])
        summary[name] = {"renderMedianMs": med(rows, "renderMedianMs"), "renderP99Ms": med(rows, "renderP99Ms"),
                         "cpuMsPerFrame": med(rows, "cpuMsPerFrame"),
                         "peakRssMb": max((row["peakRssMb"] for row in rows), default=None),
                         "idleCores": med(idles, "openCores"), "minimisedCores": med(idles, "minimisedCores")}
    base = summary.get("other", {})
    for name, s in summary.items():
        for key in ("renderMedianMs", "renderP99Ms", "cpuMsPerFrame"):
            if s.get(key) is not None and base.get(key):
                s[key.replace("Ms", "Ratio")] = round(s[key] / base[key], 3)
    result["summary"] = summary
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)
    print(f"{'build':28} {'render med':>10} {'p99':>8} {'ratio':>6} {'p99 r':>6} {'cpu/fr':>7} {'cpu r':>6} {'peak MB':>8} {'idle':>6} {'min.':>6}")
    for name, s in sorted(summary.items()):
        print(f"{name:28} {s['renderMedianMs']!s:>10} {s['renderP99Ms']!s:>8} {s.get('renderMedianRatio', '-')!s:>6} "
              f"{s.get('renderP99Ratio', '-')!s:>6} {s['cpuMsPerFrame']!s:>7} {s.get('cpuRatioPerFrame', '-')!s:>6} "
              f"{s['peakRssMb']!s:>8} {s['idleCores']!s:>6} {s['minimisedCores']!s:>6}")


def play_with(exe, work, name, script, data, extra, usage):
    """harness.play for the shipped songs, windowed, with extra arguments."""
    saved = harness.WINDOW
    harness.WINDOW = saved + extra
    try:
        return harness.play(exe, work, name, script, data, test_songs=False, headless=False, usage=usage)
    finally:
        harness.WINDOW = saved


if __name__ == "__main__":
    main()
