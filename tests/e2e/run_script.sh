#!/usr/bin/env bash
# Plays one automation script headless with a fixed seed in a fresh data folder.
#   run_script.sh BEATROLL SCRIPT [extra flags...]
# The game runs on the shipped assets plus the short test songs of tests/e2e/songs.json.
# With BEATROLL_E2E_CACHE set, the rendered soundtrack is copied from that folder into the
# data folder's cache, so each run need not render it again; nothing else is shared.
set -euo pipefail
bin=$1 script=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_work.sh"
"$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script" "$@"
