#!/usr/bin/env bash
# Runs a command under a private Xvfb (and, if asked, a window manager) that lives only as long
# as the command, with DISPLAY set to it. The tests, the benchmark and scripts/run.sh all start
# their display here.
#
# usage: with_xvfb.sh [--screen WxHxD] [--wm NAME] [--xvfb-options "WORDS"] command [args...]
#   --screen        the screen of the virtual display (default 2560x1440x24)
#   --wm            a window manager to run on it, started and ready before the command (openbox)
#   --xvfb-options  more options for Xvfb itself (e.g. "-extension GLX")
set -u
screen=2560x1440x24
wm=""
options=""
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen="${2:?}"; shift 2 ;;
    --wm) wm="${2:?}"; shift 2 ;;
    --xvfb-options) options="${2?}"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: with_xvfb.sh [--screen WxHxD] [--wm NAME] [--xvfb-options \"WORDS\"] command [args...]" >&2
  exit 2
fi

# Xvfb picks a free display number and writes it to the pipe.
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
# shellcheck disable=SC2086 # the options are words
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset $options >/dev/null 2>&1 &
xvfb=$!
display=""
read -r -t 20 display <&3 || true
exec 3<&-
wm_pid=""
stop() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
# Interrupted (Ctrl-C, or a caller's TERM): the command has the signal too; the servers go.
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM
if [ -z "$display" ]; then
  echo "with_xvfb.sh: Xvfb did not start" >&2
  stop
  exit 1
fi
export DISPLAY=":$display"

if [ -n "$wm" ]; then
  # The manager runs its start-up command once it has finished starting: then it is ready.
  ready=$(mktemp -u)
  case "$wm" in
    openbox) openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 & ;;
    *) echo "with_xvfb.sh: unknown window manager $wm" >&2; stop; exit 2 ;;
  esac
  wm_pid=$!
  for _ in $(seq 200); do
    [ -e "$ready" ] && break
    sleep 0.05
  done
  if [ ! -e "$ready" ]; then
    echo "with_xvfb.sh: $wm did not start" >&2
    stop
    exit 1
  fi
  rm -f "$ready"
fi

"$@"
status=$?
stop
exit $status
