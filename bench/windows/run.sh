#!/usr/bin/env bash
# Windows frame-rate benchmark: cross-builds tallivox.exe and the bare Win32 + WGL reference loop
# (Release, in build-bench-win32), builds the Linux bench tools (build-bench), and runs the program
# and the reference loop, GL in a child window and in a top-level window, alternately under Wine
# on one private virtual display, with the Linux reference loop beside them. The report (rates,
# steady-state frame-time distributions, ratios with 95% intervals, the verdict) goes to stdout
# and to bench/results/windows-latest.txt, with windows-latest.json, the frame times and the
# plots beside it.
#
# usage: bench/windows/run.sh [--rounds N] [--seconds S] [--warmup W] [--no-native]
#        (defaults: 5 rounds, 6 s per run, the first 1 s of each run's frames dropped)
#        bench/windows/run.sh --test   builds the same and runs the benchmark's own checks instead
#        bench/windows/run.sh --requests   counts the wineserver requests per frame instead
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=bench/run_options.sh
source bench/run_options.sh

rounds=5
seconds=6
warmup=1
extra=()
test=0
requests=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="${2:?}"; shift 2 ;;
    --seconds) seconds="${2:?}"; shift 2 ;;
    --warmup) warmup="${2:?}"; shift 2 ;;
    --no-native) extra+=(--no-native); shift ;;
    --test) test=1; shift ;;
    --requests) requests=1; shift ;;
    *) echo "usage: bench/windows/run.sh [--rounds N] [--seconds S] [--warmup W] [--no-native]" \
         "| --test |" \
         "--requests" >&2
       exit 2 ;;
  esac
done
check_run_options "$rounds" "$seconds" "$warmup"

bash scripts/setup.sh --windows

python=$(bench_python)

jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target reference_loop bench_probe bench_trace_shim >/dev/null
cmake -S . -B build-bench-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
cmake --build build-bench-win32 -j "$jobs" --target tallivox reference_loop_win32 >/dev/null

reference=build-bench-win32/bench/windows/reference_loop_win32.exe
if [ "$test" = 1 ]; then
  cd bench/windows/tests
  python3 -m unittest test_win32_analysis
  exec ../../../scripts/with_wine.sh TALLIVOX_BENCH_BUILD="$OLDPWD/build-bench" \
    TALLIVOX_BENCH_WIN32_REFERENCE="$OLDPWD/$reference" python3 -m unittest -v test_reference_win32
fi
if [ "$requests" = 1 ]; then
  exec scripts/with_wine.sh python3 bench/windows/server_requests.py \
    --program build-bench-win32/tallivox.exe --reference "$reference"
fi

scripts/with_wine.sh "$python" bench/windows/bench_win32.py --build build-bench \
  --program build-bench-win32/tallivox.exe \
  --reference "$reference" \
  --rounds "$rounds" --seconds "$seconds" --warmup "$warmup" \
  --out bench/results/windows-latest.txt "${extra[@]}"
