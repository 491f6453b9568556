#!/usr/bin/env python3
"""Every shipped song played to its end by the autoplay bot, headless, on several seeds.

  song_sweep.py BEATROLL [OUT.json] [--seeds 1,2,3] [--songs 0,8,9] [--jobs N] [--fps F] [--no-tutorial] [--keep]

Each song is reached through the song screen as a player would: a first launch loses its
tutorial run and goes home (done once; the data folder is copied for every run), the list is
scrolled when the song sits below the screen's edge, a locked song is unlocked with an ad, and
the start button opens the world screen, whose tap starts the run with the bot steering.
The first song is also played as a first launch plays it, through the tutorial (--no-tutorial
leaves that out).
Prints a table of won/lost, score and the run's game seconds; exits 1 when a run was lost or
failed. OUT.json keeps the rows, a lost run's obstacle included.
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ASSETS = os.path.join(ROOT, "assets")

# The first launch: the tutorial's run is lost with a finger held still, then home.
FIRST_LAUNCH = """frames 2
down 0.5 0.55
until screen == lost timeout 60
up
frames 30
click Menu.homeBFs.0
until screen == home timeout 10
seconds 1
quit
"""
# Entries from this one on start below the song screen's edge on the default window.
FIRST_BELOW_EDGE = 6
FREE_SONGS = 2


def catalogue():
    with open(os.path.join(ASSETS, "music", "catalogue.json")) as f:
        files = json.load(f)["songs"]
    songs = []
    for name in files:
        with open(os.path.join(ASSETS, "music", name)) as f:
            song = json.load(f)
        songs.append({"name": song["name"], "bpm": song["bpm"]})
    return songs


# The first song as a first launch plays it: the tutorial's run, started by a finger the bot takes.
TUTORIAL_RUN = ["frames 2", "down 0.5 0.55", "frames 1", "autoplay on", "up"]


def run_script(song, start_dump, end_dump, tutorial=False):
    if tutorial:
        return "\n".join(TUTORIAL_RUN + ["until screen == running timeout 5", f"dump {start_dump}",
                                        "until screen != running timeout 900", f"dump {end_dump}", "quit"]) + "\n"
    lines = ["frames 2"]
    if song >= FIRST_BELOW_EDGE:  # scroll the list up by half a screen
        lines += ["drag 0.5 0.85 0.5 0.35 0.4", "seconds 1"]
    lines += [f"click MusicSelection.songFields.{song}", "frames 30"]
    if song >= FREE_SONGS:
        lines += ['expect YouSure.yesText == "Watch Ad"', "ads fill", "click YouSure.yes",
                  f"until MusicSelection.bought.{song} == 1 timeout 40", "frames 30", "click AdClose",
                  "seconds 1", f"expect MusicSelection.currItem == {song}",
                  "click MusicSelection.bfsForStartingGame.0"]
    lines += ["until screen == world timeout 10", f"expect MusicSelection.currItem == {song}", "seconds 1",
              "autoplay on", "tap 0.5 0.5", "until screen == running timeout 5", f"dump {start_dump}",
              "until screen != running timeout 900", f"dump {end_dump}", "quit"]
    return "\n".join(lines) + "\n"


EXTRA_FLAGS = []  # --fps, when given


def launch(binary, data, script_path, seed, log_path, timeout=1800):
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    cmd = [binary, "--headless", "--seed", str(seed), "--assets", ASSETS, "--data-dir", data,
           "--script", script_path] + EXTRA_FLAGS
    with open(log_path, "w") as log:
        return subprocess.run(cmd, env=env, stdout=log, stderr=subprocess.STDOUT, timeout=timeout).returncode


def one_run(binary, work, template, songs, song, seed):
    """song is a catalogue index, or "tutorial" for the first song in a first launch."""
    tutorial = song == "tutorial"
    tag = f"s{song}-seed{seed}"
    data = os.path.join(work, "data-" + tag)
    shutil.rmtree(data, ignore_errors=True)
    if tutorial:  # a fresh data folder with the rendered soundtrack only
        os.makedirs(data)
        shutil.copytree(os.path.join(template, "cache"), os.path.join(data, "cache"))
        song = 0
    else:
        shutil.copytree(template, data)
    start, end = os.path.join(work, tag + ".start.json"), os.path.join(work, tag + ".end.json")
    script = os.path.join(work, tag + ".script")
    with open(script, "w") as f:
        f.write(run_script(song, start, end, tutorial))
    t0 = time.monotonic()
    code = launch(binary, data, script, seed, os.path.join(work, tag + ".log"))
    row = {"song": song, "name": songs[song]["name"] + (" (first launch)" if tutorial else ""), "bpm": songs[song]["bpm"], "seed": seed,
           "exit": code, "wallSeconds": round(time.monotonic() - t0, 1), "result": "failed"}
    if os.path.exists(start) and os.path.exists(end):
        with open(start) as f:
            s = json.load(f)
        with open(end) as f:
            e = json.load(f)
        row["result"] = {"won": "won", "lost_offer": "lost", "lost": "lost"}.get(e["screen"], e["screen"])
        row["score"] = e.get("Player", {}).get("scoreInt")
        row["seconds"] = round(e["time"] - s["time"], 1)
        audio = e.get("AudioHandler", {})
        row["beat"], row["beats"] = audio.get("beat"), audio.get("beatsPerSong")
        if row["result"] == "lost":
            row["criticalObstacle"] = e.get("Player", {}).get("criticalObstacle")
    else:
        with open(os.path.join(work, tag + ".log")) as f:
            row["error"] = (f.read().strip().splitlines() or [""])[-1]
    if code == 0 and row["result"] in ("won", "lost") and not os.environ.get("SWEEP_KEEP_DATA"):
        shutil.rmtree(data, ignore_errors=True)
    return row


def table(rows):
    out = [f"{'song':<37}{'bpm':>4}  {'seed':>4}  {'result':<7}{'score':>6}  {'seconds':>7}"]
    for r in rows:
        score = "" if r.get("score") is None else str(r["score"])
        secs = "" if r.get("seconds") is None else f"{r['seconds']:.1f}"
        out.append(f"{str(r['song']) + ' ' + r['name']:<37}{r['bpm']:>4}  {r['seed']:>4}  {r['result']:<7}{score:>6}  {secs:>7}"
                   + (f"  {r['error']}" if r.get("error") else ""))
    won = sum(r["result"] == "won" for r in rows)
    out.append(f"{won}/{len(rows)} won")
    return "\n".join(out)


def main(argv):
    args = [a for a in argv[1:]]
    opts = {"--seeds": "1,2,3", "--songs": "", "--jobs": str(max(1, min(6, (os.cpu_count() or 2) // 2))), "--fps": ""}
    keep = "--keep" in args
    args = [a for a in args if a not in ("--keep", "--no-tutorial")]
    pos = []
    i = 0
    while i < len(args):
        if args[i] in opts and i + 1 < len(args):
            opts[args[i]] = args[i + 1]
            i += 2
        else:
            pos.append(args[i])
            i += 1
    if not pos:
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(pos[0])
    out_path = pos[1] if len(pos) > 1 else None
    songs = catalogue()
    song_ids = [int(s) for s in opts["--songs"].split(",") if s] or list(range(len(songs)))
    seeds = [int(s) for s in opts["--seeds"].split(",") if s]
    if opts["--fps"]:
        EXTRA_FLAGS[:] = ["--fps", opts["--fps"]]

    work = tempfile.mkdtemp(prefix="beatroll-sweep-")
    template = os.path.join(work, "data-first")
    os.makedirs(template)
    first = os.path.join(work, "first.script")
    with open(first, "w") as f:
        f.write(FIRST_LAUNCH)
    if launch(binary, template, first, 1, os.path.join(work, "first.log")) != 0:
        print(f"the first launch failed; see {work}/first.log", file=sys.stderr)
        return 1

    runs = (["tutorial"] if "--no-tutorial" not in argv else []) + song_ids
    jobs = [(song, seed) for song in runs for seed in seeds]
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(opts["--jobs"])) as pool:
        rows = list(pool.map(lambda j: one_run(binary, work, template, songs, *j), jobs))
    print(table(rows))
    if out_path:
        os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
        with open(out_path, "w") as f:
            json.dump({"rows": rows}, f, indent=1)
    if keep:
        print(f"work folder: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all(r["result"] == "won" for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
