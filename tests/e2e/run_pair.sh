#!/usr/bin/env bash
# Plays two automation scripts headless, one launch after the other, on one data folder:
# the second launch finds what the first one saved.
#   run_pair.sh BEATROLL FIRST_SCRIPT SECOND_SCRIPT [extra flags...]
# Assets, test songs and the soundtrack cache are set up as in run_script.sh.
set -euo pipefail
bin=$1 first=$2 second=$3
shift 3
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
for script in "$first" "$second"; do
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script" "$@"
done
