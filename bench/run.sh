#!/usr/bin/env bash
# Frame-rate benchmark: builds Tallivox and the bench tools (Release, in build-bench), starts one
# virtual display and runs the reference loop and the program alternately on it. The report (rates,
# frame-time distributions, time to the first frame) goes to stdout and to
# bench/results/latest.txt, the plots beside it; then the instructions per frame and of the
# start-up of both, counted by callgrind, to bench/results/instructions.txt.
#
# usage: bench/run.sh [--rounds N] [--seconds S]     (defaults: 5 rounds, 6 s per run)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
seconds=6
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="${2:?}"; shift 2 ;;
    --seconds) seconds="${2:?}"; shift 2 ;;
    *) echo "usage: bench/run.sh [--rounds N] [--seconds S]" >&2; exit 2 ;;
  esac
done
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ && "$seconds" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "bench: rounds must be a positive integer and seconds a number" >&2
  exit 2
fi

# The project's own set-up installs everything the benchmark needs too.
bash scripts/setup.sh

# Debian's interpreter, which sees the packages set-up installs (matplotlib for the plots),
# whatever other python3 comes first in PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" \
  --target tallivox reference_loop bench_probe bench_trace_shim >/dev/null

# One private display for every run, large enough for 1920x1080 windows.
bash scripts/with_xvfb.sh --screen 2560x1440x24 \
  "$python" bench/bench.py --build "$build" --program "$build/tallivox" \
  --rounds "$rounds" --seconds "$seconds" --out bench/results/latest.txt
# The instruction counts open windows too: on a private display as well, whether or not there is
# a display already.
bash scripts/with_xvfb.sh "$python" bench/instructions.py --build "$build" \
  --program "$build/tallivox" --out bench/results/instructions.txt
