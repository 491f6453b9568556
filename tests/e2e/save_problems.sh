#!/usr/bin/env bash
# The save's troubles as the player meets them, each on a data folder of its own:
#   - `--data-dir ""` is a bad value: the usage and exit code 2;
#   - a damaged save is set aside and the notice banner says so;
#   - a FIFO named progress.json neither hangs the launch nor is replaced; the banner says so;
#   - a data folder that is a file: the banner says at once that progress cannot be saved;
#   - one game per data folder: a second launch exits with code 3 and says why, and a game
#     killed with SIGKILL leaves the folder free;
#   - SIGTERM and SIGHUP end the game as a quit does, with its save.
#   save_problems.sh BEATROLL
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_work.sh"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A fresh data folder with the rendered soundtrack (copied from the one e2e_work.sh set up).
fresh() {
    rm -rf "$work/$1"
    cp -r "$work/data" "$work/$1"
    echo "$work/$1"
}
game() { "$bin" --headless --seed 7 --assets "$work/assets" "$@"; }
# Waits until FILE exists (the game's `dump` marker) or PID has ended.
await() {
    for _ in $(seq 1 1200); do
        [ -s "$1" ] && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
# A save that has played its tutorial: launches go to the home screen and save nothing unasked.
played() { printf '{"version": 1, "ints": {"tutorialPlayed": 1}}\n' > "$1/progress.json"; }

# --data-dir "" is refused with the usage.
game --data-dir "" --frames 1 > "$work/out" 2>&1
code=$?
[ "$code" -eq 2 ] || fail "--data-dir \"\": exit code $code, expected 2"
grep -q -- "--data-dir" "$work/out" || fail "--data-dir \"\": no usage printed"

# A damaged save is announced on screen.
dir=$(fresh damaged)
printf '{"version": 1, "ints": {"coins": ' > "$dir/progress.json"
printf 'frames 3\nexpect NoticeBanner.shownText == "Saved progress was damaged and has been set aside; starting afresh"\n' > "$work/damaged.script"
game --data-dir "$dir" --script "$work/damaged.script" > "$work/out" 2>&1 || { cat "$work/out"; fail "damaged save: not announced"; }
ls "$dir"/progress.json.bad-* > /dev/null 2>&1 || fail "damaged save: not set aside"

# A FIFO as the save: the launch goes on (a blocking open would wait for a writer forever).
dir=$(fresh fifo)
mkfifo "$dir/progress.json"
printf 'frames 3\nexpect NoticeBanner.posted.0 == "Saved progress cannot be read (a FIFO, not a file); playing without saving"\nquit\n' > "$work/fifo.script"
timeout 120 "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$dir" --script "$work/fifo.script" > "$work/out" 2>&1
code=$?
[ "$code" -eq 0 ] || { cat "$work/out"; fail "FIFO save: exit code $code"; }
[ -p "$dir/progress.json" ] || fail "FIFO save: replaced"

# A data folder that is a file: the launch says at once that nothing can be saved.
touch "$work/a-file"
printf 'frames 3\nexpect NoticeBanner.posted.0 == "Progress cannot be saved: the data folder is not a folder"\nquit\n' > "$work/file.script"
game --data-dir "$work/a-file" --script "$work/file.script" > "$work/out" 2>&1 || { cat "$work/out"; fail "a file as the data folder: not told"; }

# One game per data folder; a killed game holds nothing.
dir=$(fresh locked)
played "$dir"
printf 'dump %s\nframes 100000000\n' "$work/up-locked.json" > "$work/hold.script"
"$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$dir" --script "$work/hold.script" > "$work/first" 2>&1 &
first=$!
if await "$work/up-locked.json" "$first"; then
    game --data-dir "$dir" --frames 5 > "$work/second" 2>&1
    code=$?
    [ "$code" -eq 3 ] || fail "second game on one folder: exit code $code, expected 3"
    grep -q "already running" "$work/second" || { cat "$work/second"; fail "second game: does not say why"; }
else
    cat "$work/first"; fail "first game did not start"
fi
kill -KILL "$first" 2>/dev/null
wait "$first" 2>/dev/null
game --data-dir "$dir" --frames 5 > "$work/third" 2>&1 || { cat "$work/third"; fail "a launch after a killed game was refused"; }

# SIGTERM and SIGHUP save as a quit does: the manager's save writes the balances, which a
# launch that was only looking has not written yet.
for signal in TERM HUP; do
    dir=$(fresh "signal-$signal")
    played "$dir"
    printf 'dump %s\nframes 100000000\n' "$work/up-$signal.json" > "$work/signal.script"
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$dir" --script "$work/signal.script" > "$work/out" 2>&1 &
    pid=$!
    if await "$work/up-$signal.json" "$pid"; then
        grep -q '"coins"' "$dir/progress.json" && fail "SIG$signal: the balances were saved before the signal"
        kill -"$signal" "$pid"
    fi
    wait "$pid"
    code=$?
    [ "$code" -eq 0 ] || { cat "$work/out"; fail "SIG$signal: exit code $code, expected 0"; }
    grep -q '"coins"' "$dir/progress.json" || fail "SIG$signal: nothing saved"
done

exit $failed
