#!/usr/bin/env bash
# Two launches on one data folder whose music cache is emptied before each: the songs render
# in the background of each; then a first launch on the shipped songs alone.
#   songs_in_background.sh BEATROLL
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/e2e_work.sh"
for script in "$here/prepare/songs_in_background.1.script" "$here/prepare/songs_in_background.2.script"; do
    rm -rf "$work/data/cache"
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script"
done
rm -rf "$work/data" "$work/assets/songs.json"
mkdir -p "$work/data"
"$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$here/prepare/songs_in_background.3.script"
