#!/usr/bin/env bash
# The purchase dialog's dim covers the whole world screen: the balances, the gear, the ball
# shop's button, the best score, the song name and the world bar's arrows and price all lie
# under it (a press at their centres reaches the dim), and the dialog's own buttons take presses.
#   dialog_covers.sh BEATROLL
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_work.sh"
beneath="Coins Gems CoinsPlus OptionsButton BallsButton Highscore SongName PreviousWorld NextWorld WorldCost"
{
  sed -n '/^frames 5$/,/^expect YouSure.question/p' "$here/screens_world_dialog.script"
  for name in $beneath Yes Cancel; do echo "locate $name $work/$name.json"; done
} >"$work/covers.script"
"$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$work/covers.script"
python3 - "$work" $beneath <<'PY'
import json, sys
work, beneath = sys.argv[1], sys.argv[2:]
bad = []
for name in beneath:
    d = json.load(open(f"{work}/{name}.json"))
    if d.get("active", True) and d.get("top") != "Dim":
        bad.append(f"{name} is not under the dim: a press there meets {d.get('top')!r}")
for name in ("Yes", "Cancel"):
    d = json.load(open(f"{work}/{name}.json"))
    if not d.get("clickable"):
        bad.append(f"the dialog's {name}: {d.get('why')}")
print("\n".join(bad) if bad else "the dialog covers the world screen")
sys.exit(1 if bad else 0)
PY
