#!/usr/bin/env bash
# A data folder whose cache folder cannot be made (a file stands in its place): the game still
# lists every shipped song, played from memory, says why nothing is cached, and exits 0.
#   cache_unusable.sh BEATROLL SCRIPT
set -euo pipefail
bin=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
printf 'not a folder\n' > "$work/data/cache"
"$bin" --headless --seed 7 --data-dir "$work/data" --script "$script" 2> "$work/log" || { cat "$work/log" >&2; exit 1; }
cat "$work/log" >&2
grep -q "the cache cannot be used (.*: Not a directory); songs play from memory" "$work/log"
grep -Eq "soundtrack: .* 10 songs" "$work/log"
grep -Eq "soundtrack: everything made after [0-9]+ frames, 16 in memory" "$work/log"
