#!/usr/bin/env bash
# Hostile automation scripts end the run with exit code 1 and one line on stderr that names the
# script's line and the fault: no exception, no overflow, and (in the sanitizer build)
# no report at exit.
#   bad_scripts.sh BEATROLL
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_work.sh"
failed=0
n=0
# Each case: the script's text, then a pattern its one stderr line must match.
while IFS='|' read -r text pattern; do
    n=$((n + 1))
    script="$work/case$n.script"
    printf '%b' "$text" > "$script"
    "$bin" --headless --seed 7 --assets "$work/assets" --data-dir "$work/data" --script "$script" 2> "$work/err$n" > /dev/null
    code=$?
    # The game's log may come before it; the failure is one line, and nothing else names the script.
    lines=$(grep -c 'case[0-9]*\.script' "$work/err$n")
    reports=$(grep -Ec 'Sanitizer|runtime error|terminate called' "$work/err$n")
    if [ "$code" -ne 1 ] || [ "$lines" -ne 1 ] || [ "$reports" -ne 0 ] || ! tail -n 1 "$work/err$n" | grep -Eq "$pattern"; then
        echo "case $n ($text): exit $code, $lines lines naming the script, $reports reports; expected exit 1 and one last line matching $pattern:"
        head -20 "$work/err$n"
        failed=1
    fi
done <<'CASES'
frames 99999999999\n|case1\.script:1: frames takes a whole number from 0 to 100000000, not 99999999999$
frames 1\nseconds 1e39\n|case2\.script:2: seconds takes a number from 0 to 1000000, not 1e39$
frames 2147483647\n|case3\.script:1: frames takes a whole number from 0 to 100000000, not 2147483647$
until frame == 1 timeout 1e39\n|case4\.script:1: until: timeout must be above 0 and at most 1000000, not 1e39$
jump 3\n|case5\.script:1: unknown command "jump"$
dump "unterminated\n|case6\.script:1: unterminated quoted text$
frames 2\nexpect frame == 3\n|case7\.script:2: expect frame == 3: found 2$
CASES
exit $failed
