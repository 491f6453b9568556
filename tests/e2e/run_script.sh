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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets" "$work/data"
for entry in "$here/../../assets"/*; do ln -s "$(cd "$(dirname "$entry")" && pwd)/$(basename "$entry")" "$work/assets/"; done
cp "$here/songs.json" "$work/assets/songs.json"
if [ -n "${BEATROLL_E2E_CACHE:-}" ] && [ -d "$BEATROLL_E2E_CACHE/cache/music" ]; then
    mkdir -p "$work/data/cache"
    cp -r "$BEATROLL_E2E_CACHE/cache/music" "$work/data/cache/music"
fi
"$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script" "$@"
