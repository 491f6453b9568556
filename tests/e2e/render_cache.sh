#!/usr/bin/env bash
# Renders the soundtrack once into CACHE (a data folder holding only the music cache) for the
# automated runs to share; a cache that is already complete is reused as it stands.
#   render_cache.sh BEATROLL CACHE
set -euo pipefail
bin=$1 cache=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache/cache"
if [ -d "$cache/cache/music" ]; then mkdir -p "$work/cache" && cp -a "$cache/cache/music" "$work/cache/music"; fi
printf 'until SongPreparation.allReady == true timeout 600\n' > "$work/warm.script"
"$bin" --headless --seed 7 --data-dir "$work" --script "$work/warm.script"
rm -rf "$cache/cache/music.new"
cp -a "$work/cache/music" "$cache/cache/music.new"
rm -rf "$cache/cache/music"
mv "$cache/cache/music.new" "$cache/cache/music"
