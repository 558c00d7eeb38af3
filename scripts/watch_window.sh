# Sourced by the run scripts: follows a running program's window on a virtual display, printing
# the caption each time it changes and keeping a screenshot in tallivox-screenshot.png.

# watch_window PID WINDOW SECONDS DRAWING
# Until the program ends or SECONDS have passed (empty: no limit). DRAWING is a command that
# prints the X window whose pixels show the drawing (nothing while there is none yet).
watch_window() {
  local app="$1" window="$2" seconds="$3" drawing_of="$4"
  local start now last="" shot=0 drawing="" caption
  start=$(date +%s)
  while kill -0 "$app" 2>/dev/null; do
    caption=$(xdotool getwindowname "$window" 2>/dev/null || true)
    if [ -n "$caption" ] && [ "$caption" != "$last" ]; then
      echo "$caption"
      last="$caption"
    fi
    now=$(date +%s)
    [ -n "$drawing" ] || drawing=$($drawing_of || true)
    if [ -n "$drawing" ] && [ $((now - shot)) -ge 2 ]; then
      import -window "$drawing" tallivox-screenshot.png 2>/dev/null || true
      shot=$now
    fi
    if [ -n "$seconds" ] && [ $((now - start)) -ge "$seconds" ]; then break; fi
    sleep 0.2
  done
  if [ -n "$drawing" ] && import -window "$drawing" tallivox-screenshot.png 2>/dev/null; then
    echo "run: screenshot in tallivox-screenshot.png"
  fi
}
