#!/usr/bin/env bash
# A worlds file that breaks a record's rule stops the start with exit code 2 and one
# message naming the file, the world and the field.
#   bad_worlds.sh BEATROLL ASSETS_DIR
set -uo pipefail
bin=$1 assets=$2
here=$(cd "$(dirname "$0")" && pwd)
# The e2e work folder: the test songs, and the rendered soundtrack when the cache is there.
source "$here/e2e_work.sh"
rm "$work/assets/worlds.json"
python3 - "$assets/worlds.json" "$work/assets/worlds.json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
data["worlds"][2]["noiseData"]["octaves"] = 0
json.dump(data, open(sys.argv[2], "w"))
PY
"$bin" --headless --assets "$work/assets" --data-dir "$work/data" --frames 5 2> "$work/err"
code=$?
if [ "$code" -ne 2 ]; then echo "exit code $code, expected 2"; exit 1; fi
if ! grep -q 'worlds.json: world 2 .*noiseData.octaves' "$work/err"; then
    echo "message does not name file, world and field:"; cat "$work/err"; exit 1
fi
