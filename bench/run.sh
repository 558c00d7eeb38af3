#!/usr/bin/env bash
# Frame-rate benchmark: builds Tallivox and the bench tools (Release, in build-bench), starts one
# virtual display and runs the reference loop and the program alternately on it. The report (rates,
# steady-state frame-time distributions, ratios with 95% intervals and verdicts, time to the first
# frame) goes to stdout and to bench/results/latest.txt, with latest.json (every figure and what
# the machine was), latest-frame-times.json.gz (every round's swaps) and the plots beside it; then
# the instructions per frame and of the start-up of both, counted by callgrind, to
# bench/results/instructions.txt.
#
# --against-itself runs the reference loop against itself through the same machinery instead (an
# A/A check: its verdict must be "no difference"), to bench/results/against-itself.*; no counts.
# The A/B run judges its steady windows by the noise of the latest A/A run (bench/results, else
# the committed example's).
#
# --wayland runs the program on its Wayland backend against a bare EGL + Wayland loop on a private
# headless sway instead (bench/wayland.py): at swap interval 1 the share of frames that miss the
# refresh, at interval 0 the frame-time distributions and verdicts, then the instructions per
# frame of both; to bench/results/wayland.*.
#
# usage: bench/run.sh [--against-itself | --wayland] [--rounds N] [--seconds S] [--warmup W]
#        (defaults: 6 rounds, in pairs A-B, B-A; 6 s per run, the first 1 s of each dropped)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/run_options.sh
source bench/run_options.sh

rounds=6
seconds=6
warmup=1
itself=0
wayland=0
usage="usage: bench/run.sh [--against-itself | --wayland] [--rounds N] [--seconds S] [--warmup W]"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="${2:?}"; shift 2 ;;
    --seconds) seconds="${2:?}"; shift 2 ;;
    --warmup) warmup="${2:?}"; shift 2 ;;
    --against-itself) itself=1; shift ;;
    --wayland) wayland=1; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
check_run_options "$rounds" "$seconds" "$warmup"
if [ "$itself" = 1 ] && [ "$wayland" = 1 ]; then
  echo "$usage" >&2
  exit 2
fi

# The project's own set-up installs everything the benchmark needs too.
bash scripts/setup.sh

python=$(bench_python)

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" \
  --target tallivox reference_loop wayland_loop bench_probe bench_trace_shim >/dev/null

if [ "$wayland" = 1 ]; then
  exec bash scripts/with_wayland.sh "$python" bench/wayland.py --build "$build" \
    --program "$build/tallivox" --rounds "$rounds" --seconds "$seconds" --warmup "$warmup" \
    --out bench/results/wayland.txt
fi

out=bench/results/latest.txt
extra=()
if [ "$itself" = 1 ]; then
  out=bench/results/against-itself.txt
  extra=(--against-itself)
else
  for noise in bench/results/against-itself.json bench/example/against-itself.json; do
    if [ -f "$noise" ]; then
      extra=(--noise "$noise")
      break
    fi
  done
fi
# One private display for every run, large enough for 1920x1080 windows.
bash scripts/with_xvfb.sh --screen 2560x1440x24 \
  "$python" bench/bench.py --build "$build" --program "$build/tallivox" \
  --rounds "$rounds" --seconds "$seconds" --warmup "$warmup" --out "$out" "${extra[@]}"
[ "$itself" = 1 ] && exit 0
# The instruction counts open windows too: on a private display as well, whether or not there is
# a display already.
bash scripts/with_xvfb.sh "$python" bench/instructions.py --build "$build" \
  --program "$build/tallivox" --out bench/results/instructions.txt
