#!/usr/bin/env bash
# Runs a command under a private Xvfb (and, if asked, a window manager) that lives only as long
# as the command, with DISPLAY set to it. The tests, the benchmark and the run scripts all start
# their display here; with_wine.sh sources this file for xvfb_start and xvfb_stop alone.
#
# usage: with_xvfb.sh [--screen WxHxD] [--wm NAME] [--xvfb-options "WORDS"] command [args...]
#   --screen        the screen of the virtual display (default 2560x1440x24)
#   --wm            a window manager to run on it, started and ready before the command (openbox)
#   --xvfb-options  more options for Xvfb itself (e.g. "-extension GLX")

xvfb_pid=""
xvfb_wm_pid=""

# Stops the manager and the server, if they run.
xvfb_stop() {
  if [ -n "$xvfb_wm_pid" ]; then
    kill "$xvfb_wm_pid" 2>/dev/null
    wait "$xvfb_wm_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_wm_pid=""
  xvfb_pid=""
}

# xvfb_start SCREEN WM OPTIONS: starts the server (and the manager, unless WM is empty) and
# exports DISPLAY; fails, with the servers stopped, when either does not start.
xvfb_start() {
  local screen="$1" wm="$2" options="$3" fifo display="" ready
  # Xvfb picks a free display number and writes it to the pipe.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  exec 3<>"$fifo"
  rm -f "$fifo"
  # shellcheck disable=SC2086 # the options are words
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset $options >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 display <&3 || true
  exec 3<&-
  if [ -z "$display" ]; then
    echo "with_xvfb.sh: Xvfb did not start" >&2
    xvfb_stop
    return 1
  fi
  export DISPLAY=":$display"
  # The benchmark reads the server's CPU wait from its process.
  export TALLIVOX_XSERVER_PID="$xvfb_pid"
  [ -n "$wm" ] || return 0

  # The manager runs its start-up command once it has finished starting: then it is ready.
  ready=$(mktemp -u)
  case "$wm" in
    openbox) openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 & ;;
    *) echo "with_xvfb.sh: unknown window manager $wm" >&2; xvfb_stop; return 2 ;;
  esac
  xvfb_wm_pid=$!
  for _ in $(seq 200); do
    [ -e "$ready" ] && break
    sleep 0.05
  done
  if [ ! -e "$ready" ]; then
    echo "with_xvfb.sh: $wm did not start" >&2
    xvfb_stop
    return 1
  fi
  rm -f "$ready"
}

# The command under a display of its own.
xvfb_main() {
  local screen=2560x1440x24 wm="" options="" status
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
    return 2
  fi

  # Interrupted (Ctrl-C, or a caller's TERM): the command has the signal too; the servers go.
  trap 'xvfb_stop; exit 130' INT
  trap 'xvfb_stop; exit 143' TERM
  xvfb_start "$screen" "$wm" "$options" || return $?

  "$@"
  status=$?
  xvfb_stop
  return $status
}

# Run rather than sourced (with_wine.sh sources it for the functions alone).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  xvfb_main "$@"
  exit $?
fi
