#!/usr/bin/env bash
# A whole session in a real window, played with real X pointer events under a virtual X server
# of its own: the tutorial (hold, release, hold), the end screen's restart, a run started by a
# press that drags the ball off the centre line, paused and continued with clicks on the
# buttons, lost on the centre line, the end screen, a restart and the next run. The game's
# script (real_window.script) waits for the game's state and writes marker files saying where
# things stand; this driver waits for each marker and presses there; the checker then reads the
# screenshots at those moments.
#   real_window.sh BEATROLL WINDOW_CHECK [--full] [OUT]
# --full goes on (real_window_full.script): the next run held on the centre line and lost, home
# from the end screen, the song screen's start, a run paused and left for home.
# OUT (default: a temporary folder, removed afterwards) keeps the screenshots, the markers and
# the game's log (session.log).
set -euo pipefail
# One X server per session: no other window can sit under the pointer, and the pointer's
# moves reach no other test.
if [ -z "${BEATROLL_REAL_WINDOW_DISPLAY:-}" ]; then
    export BEATROLL_REAL_WINDOW_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1400x24" "$0" "$@"
fi
bin=$(realpath "$1") check=$(realpath "$2")
full=false
[ "${3:-}" = --full ] && full=true && shift
out=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

e2e="$here/../e2e"
here=$e2e source "$e2e/e2e_work.sh"
# A kept OUT is a new or empty folder, or one an earlier session filled (its pictures and
# markers are replaced); anything else is left alone.
keep=""
if [ -n "$out" ]; then
    keep=$out
    if [ -d "$out" ] && [ -n "$(ls -A "$out")" ] && [ ! -f "$out/session.log" ]; then
        echo "real window: $out holds other files; give a new or empty folder" >&2
        exit 2
    fi
    mkdir -p "$out"
    rm -f "$out"/*.json "$out"/*.png "$out"/session.log
else
    out="$work/out"
    mkdir -p "$out"
fi
log="$work/game.log"
game=""
finish() {
    local code=$?
    [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
    xdotool mouseup 1 2>/dev/null || true
    [ -n "$keep" ] && cp "$log" "$keep/session.log" 2>/dev/null
    rm -rf "$work"
    exit $code
}
trap finish EXIT

fail() {
    echo "real window: $*" >&2
    echo "---- game log" >&2
    tail -n 30 "$log" >&2 || true
    exit 1
}

scripts=("$here/real_window.script")
$full && scripts+=("$here/real_window_full.script")
# The folder goes into the script as quoted text; sed's own specials in it are escaped.
sed_out=$(printf '%s' "$out" | sed 's/[&|\\]/\\&/g')
cat "${scripts[@]}" | sed "s|@OUT@|$sed_out|g" > "$work/session.script"
"$bin" --seed 7 --window 540x1170 --assets "$work/assets" --data-dir "$work/data" \
    --script "$work/session.script" > "$log" 2>&1 &
game=$!

# The game's window, once it is mapped.
source "$here/window_driver.sh"
find_window
# The pointer rests in the window from the start (without a window manager, focus follows it).
xdotool mousemove --window "$wid" 270 300

# (await NAME waits for a marker; the first comes after the loader, which takes longest.)

# Pointer actions in window pixels; a fraction of the window is given as "f0.5".
W=540 H=1170
px() { case $1 in f*) awk -v f="${1#f}" -v n="$2" 'BEGIN { printf "%d", f * n }' ;; *) echo "$1" ;; esac; }
at() { echo mousemove --window "$wid" "$(px "$1" $W)" "$(px "$2" $H)"; }
press() { xdotool $(at "$1" "$2") mousedown 1; }
release() { xdotool mouseup 1; }
tap() { xdotool $(at "$1" "$2") mousedown 1 sleep 0.05 mouseup 1; }
# The moves of a drag with the button held: STEPS moves of DX pixels each from (X, Y).
drag_moves() {
    local x=$1 y=$2 dx=$3 steps=$4
    for _ in $(seq 1 "$steps"); do
        x=$((x + dx))
        echo mousemove --window "$wid" "$x" "$y" sleep 0.015
    done
}
# One xdotool call per drag: a process per move would stretch it under load while the run goes on.
drag_by() { xdotool $(drag_moves "$@"); }
# Taps the world screen's free band until the game's next marker NEXT says the run is on
# (a tap during the screen's slide-in is taken by the sliding panel, as on a phone).
tap_to_start() {
    local next="$out/$1.json"
    for _ in 1 2 3 4 5; do
        tap f0.5 f0.55
        for _ in $(seq 1 60); do
            [ -f "$next" ] && return 0
            kill -0 "$game" 2>/dev/null || fail "the game ended while the driver waited for $1"
            sleep 0.05
        done
    done
    fail "five taps on the world screen started no run"
}
# Clicks the button the marker NAME locates, at the centre the game reports.
click_marker() {
    await "$1"
    local point
    point=$("$check" point "$out/$1.json") || fail "$1: the button cannot be pressed"
    tap $point
}

# Tutorial: hold, release, hold on the centre line until the run is lost.
cx=$(px f0.5 $W) cy=$(px f0.6 $H)
await 01-hold;        press "$cx" "$cy"
await 02-release;     release
await 03-hold-again;  press "$cx" "$cy"
await 04-lift;        release
click_marker 05-restart
# World screen: press in the free band (the run starts), wait a few frames, drag 96 pixels
# (0.18 of the width) to the left, lift, and click the pause button, all in one xdotool call so
# that nothing eats into the run before its first obstacle. Then continue, and a finger put
# down in the middle (below the panel that slides away) until the run is lost.
await 06-start-steer-pause
pause=$("$check" point "$out/06-start-steer-pause.json") || fail "the pause button cannot be pressed"
xdotool $(at "$cx" "$cy") mousedown 1 sleep 0.2 $(drag_moves "$cx" "$cy" -12 8) sleep 0.1 mouseup 1 \
    sleep 0.05 mousemove --window "$wid" $pause mousedown 1 sleep 0.05 mouseup 1
click_marker 08-continue
await 10-centre;      press "$cx" "$(px f0.8 $H)"
await 11-lift;        release
click_marker 12-restart
await 13-tap-to-start; tap_to_start next-run-ball
if $full; then
    await 20-hold;         press "$cx" "$cy"
    await 21-lift;         release
    click_marker 22-home
    click_marker 23-song
    await 24-tap-to-start; tap_to_start 25-pause
    click_marker 25-pause
    click_marker 26-home
fi

wait "$game" && code=0 || code=$?
game=""
[ "$code" -eq 0 ] || fail "the game's script failed (exit code $code)"

# The pictures at the fixed moments.
status=0
c() { "$check" "$@" || status=1; }
c panel "$out/tutorial-frozen.png" "$out/01-hold.json" "$out/tutorial-lost.png"
c panel "$out/tutorial-released.png" "$out/03-hold-again.json" "$out/tutorial-lost.png"
c ball "$out/steered.png" "$out/steered-ball.json"
c text "$out/steered.png" "$out/steered-coins.json"
c text "$out/steered.png" "$out/steered-gems.json"
c panel "$out/paused.png" "$out/paused-panel.json" "$out/steered.png"
c drawn "$out/lost.png" "$out/lost-buttons.json" "$out/steered.png"
c ball "$out/next-run.png" "$out/next-run-ball.json"
$full && c drawn "$out/home.png" "$out/23-song.json" "$out/steered.png"
[ "$status" -eq 0 ] || fail "a screenshot does not show what the game's state says"
echo "real window: session played and its pictures checked"
