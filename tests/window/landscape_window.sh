#!/usr/bin/env bash
# A short session in a 1280 × 720 window with real X pointer and key events, under a virtual X
# server of its own: a press held on the band beside the game's area does nothing, presses in the
# area reach the game where it draws (the tutorial's hold, the end screen's restart, the options
# button and the panel's close), Space starts a run, and the window resized during the run
# keeps it going (landscape_window.script waits for each step and writes the markers).
#   landscape_window.sh BEATROLL WINDOW_CHECK
set -euo pipefail
if [ -z "${BEATROLL_LANDSCAPE_DISPLAY:-}" ]; then
    export BEATROLL_LANDSCAPE_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
bin=$(realpath "$1") check=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
here=$e2e source "$e2e/e2e_work.sh"
out="$work/out"
mkdir -p "$out"
log="$work/game.log"
game=""
finish() {
    local code=$?
    [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
    xdotool mouseup 1 2>/dev/null || true
    rm -rf "$work"
    exit $code
}
trap finish EXIT
fail() {
    echo "landscape window: $*" >&2
    echo "---- game log" >&2
    tail -n 30 "$log" >&2 || true
    exit 1
}

sed_out=$(printf '%s' "$out" | sed 's/[&|\\]/\\&/g')
sed "s|@OUT@|$sed_out|g" "$(dirname "$0")/landscape_window.script" > "$work/session.script"
"$bin" --seed 7 --window 1280x720 --assets "$work/assets" --data-dir "$work/data" \
    --script "$work/session.script" > "$log" 2>&1 &
game=$!

source "$here/window_driver.sh"
find_window
xdotool mousemove --window "$wid" 640 360

# The centre of what the marker locates, in window pixels (the checker adds the area's corner).
point() { "$check" point "$out/$1.json" || fail "$1: cannot be pressed"; }
click_marker() {
    await "$1"
    local p
    p=$(point "$1")
    xdotool mousemove --window "$wid" $p mousedown 1 sleep 0.05 mouseup 1
}

await 01-band
tr -d ' \n' < "$out/01-band.json" | grep -q '"area":\[370,0\]' || fail "the game's area is not the centred 540 × 720"
xdotool mousemove --window "$wid" 150 360 mousedown 1 sleep 1 mouseup 1
# Inside the area (its middle is x 640) a press holds the tutorial.
await 02-hold;       xdotool mousemove --window "$wid" 640 430 mousedown 1
await 03-lift;       xdotool mouseup 1
await 04-hold-again; xdotool mousemove --window "$wid" 640 430 mousedown 1
await 05-restart;     xdotool mouseup 1 sleep 0.3
click_marker 05-restart
click_marker 06-options
click_marker 07-close
await 08-space;      xdotool key --window "$wid" space
await 09-resize;     xdotool windowsize "$wid" 900 900
await 10-resized
tr -d ' \n' < "$out/10-resized.json" | grep -q '"window":\[900,900\]' || fail "the window was not resized: $(cat "$out/10-resized.json")"

wait "$game" && code=0 || code=$?
game=""
[ "$code" -eq 0 ] || fail "the game's script failed (exit code $code)"
echo "landscape window: band presses ignored, area presses and keys reached the game, the run kept through a resize"
