#!/usr/bin/env bash
# Runs one command of the Windows suite under Wine on a private Xvfb, in a fresh Wine prefix that
# lives only as long as the command. A Windows program (*.exe) runs through wine with its output
# in files (Wine's helper processes keep pipes open); any other command (a test script) gets the
# display and the prefix in its environment.
#   with_wine.sh [NAME=VALUE ...] program.exe|command [arguments ...]
# WITH_WINE_XVFB_OPTIONS adds options to the Xvfb command line (e.g. "-extension GLX").
# WITH_WINE_LOG_PIXELS sets the prefix's display DPI (LogPixels; 144 is 150%).
set -u

# The display's functions, from the suite's one Xvfb script.
# shellcheck source=scripts/with_xvfb.sh
. "$(dirname "$0")/with_xvfb.sh"

settings=()
while [ $# -gt 0 ] && [[ "$1" == *=* ]]; do
  settings+=("$1")
  shift
done
if [ $# -eq 0 ]; then
  echo "usage: with_wine.sh [NAME=VALUE ...] program.exe|command [arguments ...]" >&2
  exit 2
fi

work=$(mktemp -d) || exit 1
# Our own prefix, once it is set: the clean-up never stops the Wine of a prefix the caller had.
prefix=""
# Each long step runs in the background and is waited for, so that a signal is handled at once
# (the clean-up then stops the step, its Wine and the display) rather than when the step ends.
step_pid=""
waited() {
  "$@" <&0 &
  step_pid=$!
  wait "$step_pid"
  local status=$?
  step_pid=""
  return "$status"
}
# Waits for the prefix's Wine processes to end, for at most LIMIT seconds; fails after that.
wine_wait() {
  waited timeout "$1" wineserver -w && return 0
  echo "with_wine.sh: Wine processes still running after $1 s; stopping them" >&2
  timeout 30 wineserver -k >/dev/null 2>&1
  return 1
}
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  trap '' INT TERM HUP
  if [ -n "$step_pid" ]; then kill "$step_pid" 2>/dev/null; fi
  if [ -n "$prefix" ]; then WINEPREFIX="$prefix" timeout 30 wineserver -k >/dev/null 2>&1; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
xvfb_start 1280x1024x24 "" "${WITH_WINE_XVFB_OPTIONS:-}" || exit 1

prefix="$work/prefix"
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# Without mscoree and mshtml wineboot offers no download and does not wait for an answer.
WINEDLLOVERRIDES="mscoree,mshtml=" waited wine wineboot -i >"$work/wineboot.log" 2>&1
# Unmanaged windows: without a window manager each managed window's destruction stalls.
WINEDLLOVERRIDES="mscoree,mshtml=" waited wine reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Managed /t REG_SZ /d N /f >>"$work/wineboot.log" 2>&1
if [ -n "${WITH_WINE_LOG_PIXELS:-}" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" waited wine reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$WITH_WINE_LOG_PIXELS" /f >>"$work/wineboot.log" 2>&1
fi
wine_wait 300 || exit 1
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "with_wine.sh: wineboot did not make the prefix" >&2
  cat "$work/wineboot.log" >&2
  exit 1
fi

export WINEDLLOVERRIDES="mscoree,mshtml="
for setting in "${settings[@]}"; do export "${setting?}"; done

if [[ "$1" == *.exe ]]; then
  waited wine "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" </dev/null
  status=$?
  # A program that passed but left Wine processes running has not finished cleanly.
  wine_wait 120 || [ "$status" != 0 ] || status=1
  cat "$work/stdout.txt"
  cat "$work/stderr.txt" >&2
else
  waited "$@"
  status=$?
fi
exit $status
