#!/usr/bin/env bash
# Seeded random pointer events over every screen, headless: no crash, balances never negative,
# nothing owned without a payment (the `audit` root), checked every frame.
#   monkey.sh BEATROLL EVENTS SEED [seen...]
# Each named key must have been seen for at least one frame: a bare name is a `screen` value
# (home, lost_offer, won …), anything else a watched PATH=value with dots as '_'
# (BallsBuyersMover_position=3 is the coin-pack shop, OptionsMenu_shown=true the options,
# YouSure_asking=true the purchase dialog).
set -euo pipefail
bin=$1 events=$2 seed=$3
shift 3
here=$(cd "$(dirname "$0")/../e2e" && pwd)
source "$here/e2e_work.sh"
script="$work/monkey.script"
{
  echo "always Mess.coins >= 0"
  echo "always Mess.gems >= 0"
  echo "always audit.unpaid == 0"
  # A started run is playing, paused, reviving or ended; never the world screen, where a tap
  # could not start the next one, and no side panel opens over it.
  echo "always Menu.isStarted == false when screen == world"
  echo "always Menu.isMenuOpen == false when Menu.isStarted == true"
  # The bot steers whenever a run is going; while one is, the monkey mostly waits and presses
  # buttons, with a random tap or drag now and then. So runs last long enough to score, meet the
  # revive offer and reach the song's end, and every other screen still gets random input.
  echo "autoplay on"
  echo "monkey $events screen BallsBuyersMover.position OptionsMenu.shown YouSure.asking AdPromotion.showing calm screen=running"
  echo "dump $work/state.json"
  echo "expect monkey.events >= $events"
  for s in "$@"; do
    case $s in *=*) key=$s ;; *) key="screen=$s" ;; esac
    echo "expect monkey.seen.$key > 0"
  done
} >"$script"
start=$(date +%s)
status=0
"$bin" --headless --seed "$seed" --assets "$work/assets" --data-dir "$work/data" --script "$script" || status=$?
if [ -f "$work/state.json" ]; then
  python3 - "$work/state.json" "$(( $(date +%s) - start ))" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
m, a = d["monkey"], d["audit"]
frames = sum(v for k, v in m["seen"].items() if k.startswith("screen="))
print(f"monkey: {m['events']} events in {m['gestures']} gestures ({m['buttonPresses']} on buttons), "
      f"{frames} frames, {sys.argv[2]} s")
print("  visits (frames) per screen:", ", ".join(f"{k.split('=', 1)[1]} {m['visits'].get(k, 0)} ({v})" for k, v in sorted(m["seen"].items()) if k.startswith("screen=")))
print("  visits (frames) per shop panel position (0 home, 1 balls, 3 coin packs):",
      ", ".join(f"{k.split('=', 1)[1]} {m['visits'].get(k, 0)} ({v})" for k, v in sorted(m["seen"].items()) if k.startswith("BallsBuyersMover_")))
for k, name in (("OptionsMenu_shown=true", "options"), ("YouSure_asking=true", "purchase dialog"), ("AdPromotion_showing=true", "ads")):
    print(f"  visits (frames) of the {name}: {m['visits'].get(k, 0)} ({m['seen'].get(k, 0)})")
print(f"  purchases {a['purchases']}, ad rewards {a['adRewards']}, unpaid {a['unpaid']}, "
      f"lowest coins {a['lowestCoins']}, lowest gems {a['lowestGems']}")
print("  buttons pressed:", ", ".join(f"{k} {v}" for k, v in sorted(m["pressed"].items(), key=lambda kv: -kv[1])))
PY
fi
exit $status
