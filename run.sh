#!/usr/bin/env bash
# Beatroll's one entry point: installs what is missing, builds, then plays, tests or benchmarks.
#   ./run.sh play [game flags...]   build (Release) and start the game
#   ./run.sh test                   build and run every test (under xvfb-run)
#   ./run.sh test-asan | test-tsan  the suite under ASan+UBSan; the threaded tests under TSan
#   ./run.sh flaky                  the unit and e2e suites five times over under load
#   ./run.sh bench                  build and run the benchmarks and the full reliability harness
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libsndfile1-dev libsoundtouch-dev
  libfluidsynth-dev fluid-soundfont-gm libaubio-dev libebur128-dev libqm-dsp-dev librubberband-dev libtag1-dev libstb-dev
  libfontconfig-dev libfreetype-dev
  fonts-league-spartan fonts-comfortaa fonts-dejavu-core nlohmann-json3-dev libcli11-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libnoise-dev
  xvfb xauth xdotool libgl1-mesa-dri python3 pulseaudio pulseaudio-utils libpulse-dev
  clang-14 libclang-rt-14-dev
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

JOBS=$(nproc)
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON

build() { # build PRESET
  cmake --preset "$1" -DBEATROLL_WERROR=$WERROR >/dev/null
  cmake --build --preset "$1" -j "$JOBS"
}

in_display() { # run a command with a display: the real one, else a virtual one
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1400x24" "$@"; fi
}

reliability_full() { # the full reliability harness: store kills, monkey, soak under ASan, fuzzing
  build asan
  in_display tests/reliability/run_full.sh build build-asan
}

# The test executables whose cases start threads: the mixer and streaming, the heap trim,
# vegetation workers, soundtrack rendering, the analytics writer and the store's writers.
TSAN_TARGETS="audio_tests engine_tests world_tests music_tests services_tests"

flaky_check() { # every unit and e2e test five times in a row, at twice the cores, stops at a failure
  in_display ctest --test-dir build --output-on-failure -j $((2 * JOBS)) --repeat until-fail:5 \
    -LE 'reliability|window|harness'
}

cmd=${1:-play}
shift || true
case "$cmd" in
  play)
    install_missing
    build release
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec build/beatroll "$@"
    else
      echo "No display found: playing one song headless with the autoplay bot instead."
      exec build/beatroll --headless --demo "$@"
    fi
    ;;
  test)
    install_missing
    build release
    in_display ctest --test-dir build --output-on-failure -j "$JOBS" "$@"
    ;;
  test-asan)
    install_missing
    build asan
    # The game binaries that tests start inherit the leak suppressions (SDL's D-Bus connection).
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/app/lsan.supp" \
      in_display ctest --test-dir build-asan --output-on-failure -j "$JOBS" "$@"
    ;;
  test-tsan)
    install_missing
    # Only the executables whose cases start threads (label "threads") are built and run.
    cmake --preset tsan -DBEATROLL_WERROR=$WERROR >/dev/null
    cmake --build --preset tsan -j "$JOBS" --target $TSAN_TARGETS
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
      in_display ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$JOBS" -L threads "$@"
    ;;
  flaky)
    install_missing
    build release
    flaky_check
    ;;
  bench)
    install_missing
    build release
    in_display bench/run_all.sh build
    flaky_check
    reliability_full
    # The whole game: start-up, songs, endless loops and beat alignment in build/bench/game.json.
    python3 bench/game/harness.py build/beatroll build/bench/game.json
    # Every shipped song won by the bot on three seeds, reached through the song screen.
    python3 bench/game/song_sweep.py build/beatroll build/bench/songs.json
    # Beats of imported music: the synthetic set, then the recordings of the real set that are
    # installed (its Debian packages are not among PACKAGES; without them it says so and skips).
    python3 bench/music/beat_eval --beatroll build/beatroll || echo "beat_eval: the synthetic set did not finish" >&2
    python3 bench/music/beat_eval --real --beatroll build/beatroll || echo "beat_eval: the real set did not finish" >&2
    ;;
  *)
    echo "usage: ./run.sh play|test|test-asan|test-tsan|flaky|bench [args...]" >&2
    exit 2
    ;;
esac
