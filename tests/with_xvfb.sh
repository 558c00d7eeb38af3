#!/usr/bin/env bash
# Runs one test program under a private Xvfb that lives only as long as the program.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
display=""
read -r -t 20 display <&3 || true
exec 3<&-
if [ -z "$display" ]; then
  echo "with_xvfb.sh: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
