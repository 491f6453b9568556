#!/usr/bin/env python3
"""The alignment's beat grid from heard clicks: clicks that stand up to 10 ms off their beat (as
they come out of the pitch shifter), an effect sound taken for a click, and obstacles on beats past
the last click heard. Exits non-zero on a failure."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "game"))
import harness  # noqa: E402

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


rng = random.Random(7)
for period in (0.5, 0.405, 0.3311, 0.3012):
    start = 20.0
    beats = [start + k * period for k in range(32)]
    # Splice-point jitter, clustered late as a stretcher's can be: the median spacing is off.
    jitter = [rng.choice((0.0, 0.004, 0.009, 0.01)) for _ in beats]
    clicks = [b + j for b, j in zip(beats, jitter)]
    clicks.insert(7, beats[6] + period * 0.45)  # an effect sound between two beats
    del clicks[20]                               # a click hidden under a louder sound
    grid = harness.beat_grid(clicks)
    # An obstacle on every beat of the song and two past its last heard click, passed on time.
    passes = beats + [beats[-1] + period, beats[-1] + 2 * period]
    # The grid is the clicks' line: its beats sit on the true ones plus the jitter's mean.
    mean = sum(jitter[:20] + jitter[21:]) / (len(jitter) - 1)
    errors = harness.nearest_errors([p + mean for p in passes], grid)
    worst = max(abs(e) for e in errors)
    check(worst < 3.0, f"period {period}: passes against the grid within 3 ms (worst {worst:.2f} ms)")
    fitted, _ = harness.fit_beats(clicks)
    check(abs(fitted - period) < period * 2e-4, f"period {period}: fitted {fitted:.5f}")

# Two loops: each stretch keeps its own line, the grids meet halfway in the pause.
first = [1.0 + k * 0.5 for k in range(20)]
second = [first[-1] + 3.0 + k * 0.4 for k in range(20)]
grid = harness.beat_grid(first + second)
errors = harness.nearest_errors([first[-1] + 1.0, second[0] - 0.8], grid)
check(max(abs(e) for e in errors) < 0.5, f"beats into the pause from either side ({errors})")

print(f"{len(failures) == 0 and 'all' or len(failures)} {'passed' if not failures else 'failed'}")
sys.exit(1 if failures else 0)
