#!/usr/bin/env bash
# The run script's stage on a headless sway (under with_wayland.sh): starts the program, prints
# its window's caption each time it changes and keeps a screenshot of the window's content in
# tallivox-screenshot.png, until the program ends, SECONDS have passed or it is interrupted.
#
# usage: watch_wayland.sh [--seconds N] command [args...]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
here="$PWD"
cd - >/dev/null || exit 1

seconds=""
if [ "${1:-}" = "--seconds" ]; then
  seconds="${2?}"
  shift 2
fi
if [ $# -eq 0 ] || [ -z "${SWAYSOCK:-}" ]; then
  echo "usage (under with_wayland.sh --compositor sway): watch_wayland.sh [--seconds N] command [args...]" >&2
  exit 2
fi

"$@" &
app=$!
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM

# The program's window as sway lists it: pid, shell, app_id, shown, x, y, width, height, title.
view() {
  swaymsg -r -t get_tree 2>/dev/null | python3 "$here/harness/sway_views.py" |
    awk -F '\t' -v pid="$app" '$1 == pid && $9 ~ /^Tallivox/ { print; exit }'
}

start=$(date +%s)
last=""
shot=0
geometry=""
while kill -0 "$app" 2>/dev/null; do
  line=$(view)
  if [ -n "$line" ]; then
    caption=$(printf '%s' "$line" | cut -f 9)
    if [ "$caption" != "$last" ]; then
      echo "$caption"
      last="$caption"
    fi
    geometry=$(printf '%s' "$line" | awk -F '\t' '{ printf "%d,%d %dx%d", $5, $6, $7, $8 }')
  fi
  now=$(date +%s)
  if [ -n "$geometry" ] && [ $((now - shot)) -ge 2 ]; then
    grim -g "$geometry" tallivox-screenshot.png 2>/dev/null || true
    shot=$now
  fi
  if [ -n "$seconds" ] && [ $((now - start)) -ge "$seconds" ]; then break; fi
  sleep 0.2
done
if [ -n "$geometry" ] && grim -g "$geometry" tallivox-screenshot.png 2>/dev/null; then
  echo "run: screenshot in tallivox-screenshot.png"
fi
stop
