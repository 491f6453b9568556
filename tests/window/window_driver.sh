# Sourced by the real-window drivers: waiting for the game's window and for its markers.
# Needs $game (the game's process), $out (the markers' folder) and a fail function.
# The waits are long for a machine under heavy load; the game's own `until` timeouts bound
# each step of a session.

# Sets $wid to the game's window once it is mapped.
find_window() {
    wid=""
    for _ in $(seq 1 1200); do
        kill -0 "$game" 2>/dev/null || fail "the game ended before its window opened"
        wid=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && return 0
        sleep 0.1
    done
    fail "no window after 120 s"
}

# Waits for the game's marker NAME (written whole, then renamed into place).
await() {
    local file="$out/$1.json"
    for _ in $(seq 1 2400); do
        [ -f "$file" ] && return 0
        kill -0 "$game" 2>/dev/null || fail "the game ended while the driver waited for $1"
        sleep 0.05
    done
    fail "no $1 after 120 s"
}
