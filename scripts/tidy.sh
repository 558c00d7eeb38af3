#!/usr/bin/env bash
# clang-tidy over the product code (app, scene, control, glapi, platform) with the checks of the
# repository's .clang-tidy, in parallel over the files; and the standard headers each test and
# benchmark file includes. Fails on any finding.
#   tidy.sh [BUILD_DIR]   a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON (test.sh
#                         --clang makes build-clang so); default build-tidy, configured here
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${1:-build-tidy}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DTALLIVOX_WERROR=ON >/dev/null
fi
# The Linux build compiles the x11 and fake parts of the platform; the win32 part is compiled by
# the mingw-w64 build only, which clang-tidy does not read.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/(app|scene|control|glapi|vcl|platform)/"
# The tests and the benchmark include the standard headers of what they use, too (see
# misc-include-cleaner in .clang-tidy), where clang-tidy has that check (17 and later).
known=$(clang-tidy --list-checks -checks='-*,misc-include-cleaner' 2>/dev/null || true)
if [[ "$known" == *misc-include-cleaner* ]]; then
  run-clang-tidy -p "$build" -j "$(nproc)" -quiet -checks='-*,misc-include-cleaner' \
    "$PWD/(tests|bench|harness)/"
fi
