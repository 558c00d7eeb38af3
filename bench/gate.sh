#!/usr/bin/env bash
# CI's per-frame gate: the instructions per frame of the program and of the reference loop over
# the same frames (callgrind, Mesa softpipe, a private display), both printed with their part
# outside the renderer; fails when the program's total exceeds the reference's by more than its
# target, or when its own work outside the renderer does (bench/instructions.py holds both
# targets, the same ones its report gives). A deterministic figure, not a timed test. With
# --wayland the same count on the Wayland backend, against the bare EGL + Wayland loop on a
# private headless sway (bench/wayland.py), with the same targets.
#
# usage: bench/gate.sh [--wayland] [BUILD]   BUILD: an existing Release build of the tree to reuse
#                                            (CI passes the package's); by default build-bench,
#                                            configured here
set -euo pipefail
cd "$(dirname "$0")/.."

wayland=0
if [ "${1:-}" = --wayland ]; then
  wayland=1
  shift
fi
build="${1:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF >/dev/null
fi
if [ "$wayland" = 1 ]; then
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tallivox wayland_loop bench_trace_shim \
    >/dev/null
  exec bash scripts/with_wayland.sh --compositor sway python3 bench/wayland.py --build "$build" \
    --program "$build/tallivox" --instructions-only
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tallivox reference_loop bench_trace_shim \
  >/dev/null
exec bash scripts/with_xvfb.sh python3 bench/instructions.py --build "$build" \
  --program "$build/tallivox" --per-frame-only --gate
