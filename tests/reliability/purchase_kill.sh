#!/usr/bin/env bash
# Kills the game (SIGKILL) during payments, rewards and the win, then relaunches it on the
# same data folder. A first launch plays its tutorial song to a win, unlocks a song with an ad,
# buys a coin pack with gems and a ball with coins; after each of these has shown on screen the
# script writes a marker (a state dump). A reference launch, never killed, gives the state at
# every marker. A launch killed after marker K must come back in the state of marker K or a
# later one: whatever the screen showed is kept (run coins count from the run's end), and no
# state outside that list appears (nothing owned without its payment, no payment without it).
#   purchase_kill.sh BEATROLL [KILLS_PER_MARKER] [SEED]
set -uo pipefail
bin=$1 kills=${2:-2} seed=${3:-1}
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/e2e_work.sh"
cp "$here/menus_shop_restart.songs.json" "$work/assets/songs.json"
RANDOM=$seed
markers="won reward ad pack ball"

# The first launch's script, its markers written into $1.
script() {
    local m=$1
    cat <<SCRIPT
frames 5
down 0.5 0.55
frames 1
autoplay on
up
until screen == won timeout 60
dump $m/won.json
until WinningTwo.charged == true timeout 10
dump $m/reward.json
seconds 2
autoplay off
click Menu.homeBFs.0
until screen == home timeout 10
seconds 1
click MusicSelection.songFields.2
frames 30
ads fill
click YouSure.yes
until MusicSelection.bought.2 == 1 timeout 40
dump $m/ad.json
frames 30
click AdClose
seconds 1
click Menu.pluses.0
seconds 1
click BuyersMenu.bfsToInitialize.1
frames 30
click YouSure.yes
until Mess.coins > 100 timeout 5
dump $m/pack.json
seconds 1
click Menu.closeBuyerBF
seconds 1
click Menu.ballsButton
seconds 1
click BallsMenu.ballFields.1
frames 30
click YouSure.yes
until BallsMenu.bought.1 == 1 timeout 5
dump $m/ball.json
seconds 1
quit
SCRIPT
}
game() { "$bin" --headless --seed 7 --assets "$work/assets" "$@"; }
# What the player owns in a state dump: balances, songs won, songs and balls owned.
owned() {
    python3 - "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
print(d["Mess"]["coins"], d["Mess"]["gems"], d["Mess"]["songsEnded"], d["MusicSelection"]["bought"], d["BallsMenu"]["bought"])
PY
}

# The reference launch.
mkdir -p "$work/ref"
cp -r "$work/data" "$work/ref/data"
script "$work/ref" > "$work/ref.script"
if ! game --data-dir "$work/ref/data" --script "$work/ref.script" > "$work/ref.log" 2>&1; then
    cat "$work/ref.log"; echo "FAIL: the reference launch did not finish"; exit 1
fi
declare -A expected
for m in $markers; do expected[$m]=$(owned "$work/ref/$m.json"); echo "state at $m: ${expected[$m]}"; done

failed=0 run=0
for m in $markers; do
    for _ in $(seq 1 "$kills"); do
        run=$((run + 1))
        dir="$work/kill-$run"
        mkdir -p "$dir"
        cp -r "$work/data" "$dir/data"
        script "$dir" > "$dir/script"
        "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$dir/data" --script "$dir/script" > "$dir/log" 2>&1 &
        pid=$!
        for _ in $(seq 1 2400); do
            [ -e "$dir/$m.json" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.025
        done
        # Some kills land at once, others a seeded few milliseconds (tens of frames) later.
        delay=$((RANDOM % 3))
        [ "$delay" -gt 0 ] && sleep "0.0$((RANDOM % 10))"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        if [ ! -e "$dir/$m.json" ]; then
            cat "$dir/log"; echo "FAIL: run $run never reached $m"; failed=1; continue
        fi
        printf 'frames 3\ndump %s/after.json\nquit\n' "$dir" > "$dir/check.script"
        if ! game --data-dir "$dir/data" --script "$dir/check.script" > "$dir/check.log" 2>&1; then
            cat "$dir/check.log"; echo "FAIL: run $run: the relaunch failed"; failed=1; continue
        fi
        got=$(owned "$dir/after.json")
        ok=0 later=0
        for k in $markers; do
            [ "$k" = "$m" ] && later=1
            [ "$later" -eq 1 ] && [ "$got" = "${expected[$k]}" ] && ok=1
        done
        if [ "$ok" -eq 1 ]; then
            echo "run $run killed after $m: relaunched with $got"
        else
            echo "FAIL: run $run killed after $m: relaunched with $got, expected the state at $m or later"; failed=1
        fi
    done
done
exit $failed
