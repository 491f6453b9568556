# Sourced by the e2e runners: makes $work with the shipped assets (linked) plus the short test
# songs of songs.json, and a fresh data folder; with BEATROLL_E2E_CACHE set, the rendered
# soundtrack is copied from that folder into the data folder's cache, so no run renders it
# again. Nothing else is shared. Needs $here (this folder); removes $work on exit.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets" "$work/data"
for entry in "$here/../../assets"/*; do ln -s "$(cd "$(dirname "$entry")" && pwd)/$(basename "$entry")" "$work/assets/"; done
cp "$here/songs.json" "$work/assets/songs.json"
if [ -n "${BEATROLL_E2E_CACHE:-}" ] && [ -d "$BEATROLL_E2E_CACHE/cache/music" ]; then
    mkdir -p "$work/data/cache"
    cp -a "$BEATROLL_E2E_CACHE/cache/music" "$work/data/cache/music"
fi
