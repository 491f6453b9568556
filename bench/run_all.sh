#!/usr/bin/env bash
# Runs every benchmark executable of a build folder and prints its figures.
#   bench/run_all.sh BUILD_DIR [benchmark flags...]
set -euo pipefail
dir=${1:-build}
shift || true
found=0
for exe in "$dir"/bench/bench_*; do
  [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" --benchmark_counters_tabular=true "$@"
done
[ $found -eq 1 ] || echo "no benchmarks built in $dir/bench"
