#!/usr/bin/env bash
# Builds Tallivox and runs every test. With --sanitize the build uses ASan + UBSan; with
# --windows it builds tallivox.exe and runs the Windows suite under Wine; with --clang it builds
# in Release with clang++.
set -euo pipefail
cd "$(dirname "$0")/.."

# --windows: the Windows program cross-built with mingw-w64, and its tests under Wine.
if [ "${1:-}" = "--windows" ]; then
  bash scripts/setup.sh --windows
  cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALLIVOX_WERROR=ON \
    >/dev/null
  cmake --build build-win32 -j "$(nproc)"
  cd build-win32
  # Each program waits mostly on its own Wine prefix starting up; two at a time fit two cores.
  exec ctest --output-on-failure --timeout 600 -j 2
fi

build=build
flags=()
ctest_flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DTALLIVOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

# --clang: the whole tree in Release with clang++, and the suite once, on bare Xvfb (the runs
# under a window manager are the GCC build's). Its compile_commands.json serves scripts/tidy.sh.
if [ "${1:-}" = "--clang" ]; then
  build=build-clang
  flags+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  ctest_flags+=(--exclude-regex '_openbox$')
fi

bash scripts/setup.sh
cmake -S . -B "$build" -DTALLIVOX_WERROR=ON "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure --timeout 900 "${ctest_flags[@]}"
