#!/usr/bin/env bash
# Runs one command of the Windows suite under Wine on a private Xvfb, in a fresh Wine prefix that
# lives only as long as the command. A Windows program (*.exe) runs through wine with its output
# in files (Wine's helper processes keep pipes open); any other command (a test script) gets the
# display and the prefix in its environment.
#   with_wine.sh [NAME=VALUE ...] program.exe|command [arguments ...]
# WITH_WINE_XVFB_OPTIONS adds options to the Xvfb command line (e.g. "-extension GLX").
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

work=$(mktemp -d)
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
xvfb_start 1280x1024x24 "" "${WITH_WINE_XVFB_OPTIONS:-}" || exit 1

export WINEPREFIX="$work/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# Without mscoree and mshtml wineboot offers no download and does not wait for an answer.
WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >"$work/wineboot.log" 2>&1
# Unmanaged windows: without a window manager each managed window's destruction stalls.
WINEDLLOVERRIDES="mscoree,mshtml=" wine reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Managed /t REG_SZ /d N /f >>"$work/wineboot.log" 2>&1
wineserver -w
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "with_wine.sh: wineboot did not make the prefix" >&2
  cat "$work/wineboot.log" >&2
  exit 1
fi

export WINEDLLOVERRIDES="mscoree,mshtml="
for setting in "${settings[@]}"; do export "${setting?}"; done

if [[ "$1" == *.exe ]]; then
  wine "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" </dev/null
  status=$?
  wineserver -w
  cat "$work/stdout.txt"
  cat "$work/stderr.txt" >&2
else
  "$@"
  status=$?
fi
exit $status
