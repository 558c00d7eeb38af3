#!/usr/bin/env bash
# Builds Tallivox and runs it on the user's desktop: natively on Wayland, or on X11 (the program
# chooses; TALLIVOX_BACKEND=x11 or wayland forces one). Without a desktop it starts a virtual
# display (Xvfb; with --wayland a headless sway), prints the window caption each time it changes
# and keeps a screenshot of the window in tallivox-screenshot.png, until interrupted or for the
# number of seconds given.
#   run.sh [--wayland] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
headless=xvfb
if [ "${1:-}" = "--wayland" ]; then
  headless=sway
  shift
fi
seconds="${1:-}"
if [ -n "$seconds" ] && ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/run.sh [--wayland] [seconds]" >&2
  exit 2
fi

bash scripts/setup.sh
cmake -S . -B build -DTALLIVOX_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target tallivox
program="$PWD/build/tallivox"

# A Wayland compositor's socket (named, or the default one), or an X display that answers.
wayland=0
case "${WAYLAND_DISPLAY:-wayland-0}" in
  /*) [ -S "$WAYLAND_DISPLAY" ] && wayland=1 ;;
  *) [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/${WAYLAND_DISPLAY:-wayland-0}" ] && wayland=1 ;;
esac
if [ "$wayland" = 1 ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  if [ -n "$seconds" ]; then exec timeout --foreground -s TERM "$seconds" "$program"; fi
  exec "$program"
fi

if [ "$headless" = sway ]; then
  echo "run: no display; starting a headless sway"
  exec bash scripts/with_wayland.sh --compositor sway \
    bash scripts/watch_wayland.sh --seconds "$seconds" "$program"
fi
echo "run: no display; starting a virtual one"
exec bash scripts/with_xvfb.sh --screen 1280x1024x24 \
  bash scripts/watch_window.sh --seconds "$seconds" "$program"
