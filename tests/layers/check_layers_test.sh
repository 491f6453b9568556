#!/usr/bin/env bash
# The layer check refuses an include that points up, and a known exception that is gone.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/engine/core" "$work/src/game/core" "$work/tools"
printf '#include "engine/core/Log.h"\n' >"$work/src/game/core/Good.cpp"
printf '#pragma once\n' >"$work/src/engine/core/Log.h"
python3 "$check" --root "$work" >/dev/null || { echo "a downward include was refused"; exit 1; }

printf '#include "game/core/Good.h"\n' >"$work/src/engine/core/Up.cpp"
if out=$(python3 "$check" --root "$work"); then echo "an upward include passed"; exit 1; fi
grep -q "engine/core/Up.cpp -> game/core/Good.h" <<<"$out" || { echo "unexpected report: $out"; exit 1; }

rm "$work/src/engine/core/Up.cpp"
printf 'engine/core/Gone.cpp -> game/core/Good.h\n' >"$work/tools/layers_known.txt"
if out=$(python3 "$check" --root "$work"); then echo "a stale known exception passed"; exit 1; fi
grep -q "remove it" <<<"$out" || { echo "unexpected report: $out"; exit 1; }
echo "layer check ok"
