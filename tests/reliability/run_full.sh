#!/usr/bin/env bash
# The full reliability harness (about 1.5 hours): 200 SIGKILLed saves, 100 SIGKILLed purchases, 100 000 monkey events,
# 10 minutes of fuzzing per target, and one hour of endless game time under ASan+UBSan.
#   tests/reliability/run_full.sh RELEASE_BUILD_DIR ASAN_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
release=$1 asan=$2
cache="$release/e2e-cache"
"$root/tests/e2e/render_cache.sh" "$release/beatroll" "$cache" >/dev/null
export BEATROLL_E2E_CACHE="$cache"
echo "== store crash safety"
"$release/tests/reliability/store_crash" --runs 200 --seed 2 --dir "$release/store-crash-full"
echo "== SIGKILL during payments, rewards and the win"
"$here/purchase_kill.sh" "$release/beatroll" 20 2 | grep -E "^(FAIL|state)"
echo "== monkey"
"$here/monkey.sh" "$release/beatroll" 100000 3 home world tutorial running paused lost_offer lost reviving won \
  BallsBuyersMover_position=1 BallsBuyersMover_position=3 OptionsMenu_shown=true YouSure_asking=true AdPromotion_showing=true 2>&1 | grep -E "^(monkey|  |.*script:)"
echo "== soak under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/app/lsan.supp" \
  "$here/soak.sh" "$asan/beatroll" 3600 2>&1 | grep -E "^(soak|==|.*script:|.*runtime error)"
echo "== fuzzing"
"$root/tests/fuzz/run_fuzz.sh" "$release-fuzz" 600
