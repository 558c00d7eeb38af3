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

program="$PWD/build/tallivox"
# The second pass, on the virtual display that the first one started (below).
if [ -z "${TALLIVOX_RUN_WATCH:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B build >/dev/null
  cmake --build build -j "$(nproc)" --target tallivox

  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    if [ -n "$seconds" ]; then exec timeout --foreground -s TERM "$seconds" "$program"; fi
    exec "$program"
  fi

  echo "run: no display; starting a virtual one"
  TALLIVOX_RUN_WATCH=1 exec bash scripts/with_xvfb.sh --screen 1280x1024x24 bash "$0" "$@"
fi

"$program" &
app=$!
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name 'Tallivox' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "run: the program's window did not appear" >&2
  stop
  exit 1
fi

drawn_window() { echo "$window"; }
# shellcheck source=scripts/watch_window.sh
. scripts/watch_window.sh
watch_window "$app" "$window" "$seconds" drawn_window
stop
