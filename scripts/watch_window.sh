#!/usr/bin/env bash
# The run scripts' stage on a virtual display (under with_xvfb.sh or with_wine.sh): starts the
# program, prints its window's caption each time it changes and keeps a screenshot of the drawing
# in tallivox-screenshot.png, until the program ends, SECONDS have passed or it is interrupted.
#
# usage: watch_window.sh [--seconds N] [--wine] [--log FILE] command [args...]
#   --seconds  how long to watch (default: until the program ends or the stage is interrupted)
#   --wine     the program runs under Wine: the screenshot is the control's place on the screen
#              (Wine 9 and later), or wine 8's offscreen X window of the drawing
#   --log      the program's output goes to FILE
set -uo pipefail

seconds=""
wine=0
log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2?}"; shift 2 ;;
    --wine) wine=1; shift ;;
    --log) log="${2:?}"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: watch_window.sh [--seconds N] [--wine] [--log FILE] command [args...]" >&2
  exit 2
fi

if [ -n "$log" ]; then
  "$@" >"$log" 2>&1 </dev/null &
else
  "$@" &
fi
app=$!
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM

window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Tallivox' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "run: the program's window did not appear${log:+ (see $log)}" >&2
  stop
  exit 1
fi

# Wine 9 and later show the control's OpenGL drawing on the screen; Debian 12's wine 8 draws it
# into an offscreen X window only (see docs/windows.md), which is read there.
wine_on_screen=0
if [ "$wine" = 1 ] && [ "$(wine --version | sed -n 's/^wine-\([0-9]*\)\..*/\1/p')" -ge 9 ]; then
  wine_on_screen=1
fi

# What import reads to show the drawing (words of its options): the program's window; under Wine
# 9 and later the client area on the screen (the window is unmanaged, so Wine draws its frame:
# borders of one width left, right and below, the caption above); under wine 8 its offscreen X
# window; nothing while there is none yet.
drawing_of() {
  local key value x="" y="" width="" height="" border
  if [ "$wine_on_screen" = 1 ]; then
    while IFS="=" read -r key value; do
      case "$key" in
        X) x="$value" ;;
        Y) y="$value" ;;
        WIDTH) width="$value" ;;
        HEIGHT) height="$value" ;;
      esac
    done < <(xdotool getwindowgeometry --shell "$window" 2>/dev/null)
    [[ "$x$y$width$height" =~ ^[0-9]+$ ]] && [ "$width" -ge 604 ] || return 0
    border=$(((width - 604) / 2))
    echo "-window root -crop 604x422+$((x + border))+$((y + height - border - 422))"
  elif [ "$wine" = 1 ]; then
    xwininfo -root -tree | awk '/604x422\+0\+0 +\+-1\+-1$/ {print "-window", $1; exit}'
  else
    echo "-window $window"
  fi
}

start=$(date +%s)
last=""
shot=0
drawing=""
while kill -0 "$app" 2>/dev/null; do
  caption=$(xdotool getwindowname "$window" 2>/dev/null || true)
  if [ -n "$caption" ] && [ "$caption" != "$last" ]; then
    echo "$caption"
    last="$caption"
  fi
  now=$(date +%s)
  [ -n "$drawing" ] || drawing=$(drawing_of || true)
  if [ -n "$drawing" ] && [ $((now - shot)) -ge 2 ]; then
    # shellcheck disable=SC2086 # the options are words
    import $drawing tallivox-screenshot.png 2>/dev/null || true
    shot=$now
  fi
  if [ -n "$seconds" ] && [ $((now - start)) -ge "$seconds" ]; then break; fi
  sleep 0.2
done
# shellcheck disable=SC2086 # the options are words
if [ -n "$drawing" ] && import $drawing tallivox-screenshot.png 2>/dev/null; then
  echo "run: screenshot in tallivox-screenshot.png"
fi
stop
