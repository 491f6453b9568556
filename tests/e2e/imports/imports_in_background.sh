#!/usr/bin/env bash
# Two launches on one data folder with new files in its music folder: a copy of a rendered song,
# a second copy of it in a sub-folder, and a file that is no audio. The first launch lists them
# at once and analyses them in the background; the second finds them all known.
#   imports_in_background.sh BEATROLL
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/e2e_work.sh"
song=$(ls "$work/data/cache/music/"sunny-lane-*.ogg | head -n 1)
mkdir -p "$work/data/music/twin"
cp "$song" "$work/data/music/mine.ogg"
cp "$song" "$work/data/music/twin/again.ogg"
head -c 4096 /dev/zero | tr '\0' 'x' > "$work/data/music/broken.mp3"
# Settled files: the import leaves a file dated now for the next launch.
touch -d '-1 hour' "$work/data/music/mine.ogg" "$work/data/music/twin/again.ogg" "$work/data/music/broken.mp3"
for launch in 1 2; do
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" \
        --script "$here/imports/imports_in_background.$launch.script"
done
