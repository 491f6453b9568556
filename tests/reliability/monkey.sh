#!/usr/bin/env bash
# Seeded random pointer events over every screen, headless: no crash, balances never negative,
# nothing owned without a payment (the `audit` root), checked every frame.
#   monkey.sh BEATROLL EVENTS SEED [screen...]
# The named screens must each have been seen for at least one frame.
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
  # Rounds of 1000 events, each followed by 15 s of the bot playing whatever run is going on,
  # so that runs reach their end, the revive offer and the win, and the monkey goes on from there.
  for (( done = 0; done < events; done += 1000 )); do
    echo "monkey $(( events - done < 1000 ? events - done : 1000 )) screen BallsBuyersMover.position"
    echo "autoplay on"
    echo "seconds 15"
    echo "autoplay off"
  done
  echo "expect monkey.events >= $events"
  for s in "$@"; do echo "expect monkey.seen.screen=$s > 0"; done
  echo "dump $work/state.json"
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
print("  frames per screen:", ", ".join(f"{k.split('=', 1)[1]} {v}" for k, v in sorted(m["seen"].items()) if k.startswith("screen=")))
print("  frames per panel position:", ", ".join(f"{k.split('=', 1)[1]} {v}" for k, v in sorted(m["seen"].items()) if not k.startswith("screen=")))
print(f"  purchases {a['purchases']}, ad rewards {a['adRewards']}, unpaid {a['unpaid']}, "
      f"lowest coins {a['lowestCoins']}, lowest gems {a['lowestGems']}")
print("  buttons pressed:", ", ".join(f"{k} {v}" for k, v in sorted(m["pressed"].items(), key=lambda kv: -kv[1])))
PY
fi
exit $status
