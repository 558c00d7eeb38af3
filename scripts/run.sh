#!/usr/bin/env bash
# Builds Tallivox and runs it on the user's display. Without a display it starts a virtual one,
# prints the window caption each time it changes and keeps a screenshot of the window in
# tallivox-screenshot.png, until interrupted or for the number of seconds given.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-}"
if [ -n "$seconds" ] && ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/run.sh [seconds]" >&2
  exit 2
fi

bash scripts/setup.sh
cmake -S . -B build -DTALLIVOX_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target tallivox
program="$PWD/build/tallivox"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  if [ -n "$seconds" ]; then exec timeout --foreground -s TERM "$seconds" "$program"; fi
  exec "$program"
fi

echo "run: no display; starting a virtual one"
exec bash scripts/with_xvfb.sh --screen 1280x1024x24 \
  bash scripts/watch_window.sh --seconds "$seconds" "$program"
