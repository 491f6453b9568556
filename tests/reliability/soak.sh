#!/usr/bin/env bash
# Endless mode for a long stretch of game time, headless: the 120 bpm test song is won once,
# then played on endlessly by the autoplay bot; every loss waits out the revive offer and
# restarts, so the game keeps playing. Object counts are held under bounds on every frame and
# sampled once a game minute; the run must end without an error.
#   soak.sh BEATROLL SECONDS [seed]
set -euo pipefail
bin=$1 seconds=$2 seed=${3:-11}
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/e2e_work.sh"
script="$work/soak.script"
frames=$(( seconds * 60 ))
{
  cat <<'HEAD'
# Bounds: a few times what a run holds at its busiest (the view wedge's chunks and their plants,
# five live segments of obstacles and collectibles); a leak grows past them within minutes.
always objects.chunks <= 100
always objects.plants <= 20000
always objects.obstacles <= 100
always objects.coins <= 200
always objects.gems <= 100
always objects.pillars <= 8
always Mess.coins >= 0
frames 5
down 0.5 0.6
autoplay on
until screen == running timeout 5
until screen == won timeout 60
up
frames 90
click Menu.restartBFs.0
until screen == world timeout 10
frames 30
tap 0.5 0.5
until screen == running timeout 5
until AudioHandler.endlessMode == true timeout 40
HEAD
  # One round per loss, far more rounds than an hour can hold; --frames ends the run.
  for (( i = 0; i < seconds / 10 + 10; ++i )); do
    cat <<ROUND
dump $work/sample.json
until screen != running timeout $(( seconds + 60 ))
until screen == lost timeout 30
frames 90
click Menu.restartBFs.0
until screen == world timeout 10
frames 30
tap 0.5 0.5
until screen == running timeout 5
ROUND
  done
} >"$script"
start=$(date +%s)
"$bin" --headless --seed "$seed" --assets "$work/assets" --data-dir "$work/data" --script "$script" --frames "$frames"
python3 - "$work/sample.json" "$(( $(date +%s) - start ))" "$seconds" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
o = d["objects"]
print(f"soak: {sys.argv[3]} s of game time in {sys.argv[2]} s; at the last run's start: "
      + ", ".join(f"{k} {v}" for k, v in sorted(o.items()))
      + f"; {sum(e['name'] == 'song_start' for e in d['analytics'])} runs started, "
      + f"{sum(e['name'] == 'song_fail' for e in d['analytics'])} lost, coins {d['Mess']['coins']}")
PY
