#!/usr/bin/env bash
# CI's per-frame gate: the instructions per frame of the program and of the reference loop over
# the same frames (callgrind, Mesa softpipe, a private display), both printed; fails when the
# program's exceed the reference's by more than 1%. A deterministic figure, not a timed test.
#
# usage: bench/gate.sh [BUILD]   BUILD: an existing Release build of the tree to reuse (CI passes
#                                the package's build); by default build-bench, configured here
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tallivox reference_loop bench_trace_shim \
  >/dev/null
exec bash scripts/with_xvfb.sh python3 bench/instructions.py --build "$build" \
  --program "$build/tallivox" --per-frame-only --gate 1.01
