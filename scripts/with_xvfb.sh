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
xvfb_dir=""
xvfb_command_pid=""

# Stops the manager and the server, if they run, and removes their folder.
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
  if [ -n "$xvfb_dir" ]; then rm -rf "$xvfb_dir"; fi
  xvfb_dir=""
}

# xvfb_start SCREEN WM OPTIONS: starts the server (and the manager, unless WM is empty) and
# exports DISPLAY; fails, with the servers stopped, when either does not start.
xvfb_start() {
  local screen="$1" wm="$2" words=() display="" ready quoted
  # The options are words, split on blanks and never expanded as file names.
  read -r -a words <<<"$3"
  # Xvfb picks a free display number and writes it to the pipe, made in a folder of our own so
  # that no one else can put a file under its name.
  xvfb_dir=$(mktemp -d) || return 1
  if ! mkfifo "$xvfb_dir/display"; then
    echo "with_xvfb.sh: cannot make a pipe in $xvfb_dir" >&2
    xvfb_stop
    return 1
  fi
  exec 3<>"$xvfb_dir/display"
  rm -f "$xvfb_dir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "${words[@]}" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 display <&3 || true
  exec 3<&-
  if [ -z "$display" ]; then
    echo "with_xvfb.sh: Xvfb did not start" >&2
    xvfb_stop
    return 1
  fi
  export DISPLAY=":$display"
  # The program takes a Wayland compositor when one is reachable: on this display it is X11's.
  export TALLIVOX_BACKEND=x11
  # The benchmark reads the server's CPU wait from its process.
  export TALLIVOX_XSERVER_PID="$xvfb_pid"
  [ -n "$wm" ] || return 0

  # The manager runs its start-up command once it has finished starting: then it is ready.
  ready="$xvfb_dir/ready"
  # openbox splits the start-up command as a shell would: the path goes in single quotes.
  quoted="'${ready//\'/\'\\\'\'}'"
  case "$wm" in
    openbox) openbox --sm-disable --startup "touch $quoted" >/dev/null 2>&1 & ;;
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
}

# A signal to the wrapper: the command has it too, and the servers go at once (a hang-up or a
# caller's TERM must not leave an Xvfb behind, and Xvfb itself takes a hang-up as a reset).
xvfb_signal() {
  trap '' INT TERM HUP
  if [ -n "$xvfb_command_pid" ]; then kill "-$1" "$xvfb_command_pid" 2>/dev/null; fi
  xvfb_stop
  exit "$2"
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

  trap xvfb_stop EXIT
  trap 'xvfb_signal INT 130' INT
  trap 'xvfb_signal TERM 143' TERM
  trap 'xvfb_signal HUP 129' HUP
  xvfb_start "$screen" "$wm" "$options" || return $?

  # In the background, so that a signal is handled now rather than when the command ends; its
  # standard input stays the caller's.
  "$@" <&0 &
  xvfb_command_pid=$!
  wait "$xvfb_command_pid"
  status=$?
  xvfb_command_pid=""
  xvfb_stop
  return $status
}

# Run rather than sourced (with_wine.sh sources it for the functions alone).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  xvfb_main "$@"
  exit $?
fi
