#!/usr/bin/env bash
# Plays one automation script headless with a fixed seed in a fresh data folder.
#   run_script.sh BEATROLL SCRIPT [extra flags...]
set -euo pipefail
bin=$1 script=$2
shift 2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bin" --headless --seed 7 --data-dir "$data" --script "$script" "$@"
