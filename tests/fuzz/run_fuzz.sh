#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes each one for SECONDS,
# starting from its seed corpus tests/fuzz/<target>/ (new inputs stay in the build folder).
#   tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS [target...]
# Targets: store worlds songs import animator script font. A crash, leak or UB report fails the run and
# leaves the input as BUILD_DIR/fuzz/crash-<target>-*.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dir=$1 seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(store worlds songs import animator script font)
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBEATROLL_FUZZ=ON -DBEATROLL_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
# The targets fuzz side by side, each in one process, so -max_total_time bounds the run.
# Font files are larger than the text formats: a whole seed font fits in the font target's inputs.
fuzz_one() { # fuzz_one TARGET
  local t=$1 corpus="$dir/fuzz/corpus-$1" len=16384
  [ "$t" = font ] && len=262144
  mkdir -p "$corpus"
  UBSAN_OPTIONS=print_stacktrace=1 "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=$len \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/fuzz/crash-$t-" -print_final_stats=1 \
    "$corpus" "$here/$t" >"$dir/fuzz/$t.log" 2>&1
}
pids=()
for t in "${targets[@]}"; do
  echo "== fuzz_$t: ${seconds} s"
  fuzz_one "$t" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    failed=1
    tail -n 60 "$dir/fuzz/$t.log"
    echo "fuzz_$t FAILED (log: $dir/fuzz/$t.log)"
    continue
  fi
  echo -n "fuzz_$t: "
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$dir/fuzz/$t.log" | tr '\n' ' '
  echo "corpus $(ls "$dir/fuzz/corpus-$t" | wc -l) inputs"
done
exit $failed
