#!/usr/bin/env bash
# Plays two automation scripts headless, one launch after the other, on one data folder:
# the second launch finds what the first one saved.
#   run_pair.sh BEATROLL FIRST_SCRIPT SECOND_SCRIPT [extra flags...]
# Assets, test songs and the soundtrack cache are set up as in run_script.sh.
set -euo pipefail
bin=$1 first=$2 second=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_work.sh"
# A pair may bring its own song list: NAME.songs.json beside NAME.1.script.
songs=${first%.1.script}.songs.json
if [ -f "$songs" ]; then cp "$songs" "$work/assets/songs.json"; fi
for script in "$first" "$second"; do
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script" "$@"
done
