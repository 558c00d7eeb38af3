#!/usr/bin/env bash
# Builds the Windows program (tallivox.exe, cross-built with mingw-w64) and runs it under Wine on
# the user's display, in a Wine prefix kept in build-win32/wine-prefix. Without a display it runs
# it on a virtual one in a fresh prefix, prints the window caption each time it changes and keeps
# a screenshot of the drawing in tallivox-screenshot.png, until interrupted or for the number of
# seconds given.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-}"
if [ -n "$seconds" ] && ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/run_windows.sh [seconds]" >&2
  exit 2
fi

bash scripts/setup.sh --windows
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALLIVOX_WERROR=ON \
    >/dev/null
cmake --build build-win32 -j "$(nproc)" --target tallivox

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "run: no display; starting a virtual one"
  exec scripts/with_wine.sh bash scripts/watch_window.sh --seconds "$seconds" --wine \
    --log build-win32/tallivox-wine.log wine build-win32/tallivox.exe
fi

export WINEPREFIX="$PWD/build-win32/wine-prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "run: making the Wine prefix $WINEPREFIX"
  # Without mscoree and mshtml wineboot offers no download and does not wait for an answer.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1
  wineserver -w
fi
if [ -n "$seconds" ]; then
  exec timeout --foreground -s TERM "$seconds" wine build-win32/tallivox.exe
fi
exec wine build-win32/tallivox.exe
