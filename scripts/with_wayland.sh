#!/usr/bin/env bash
# Runs a command under a private headless Wayland compositor (sway or weston) that lives only as
# long as the command. The command gets WAYLAND_DISPLAY and XDG_RUNTIME_DIR for it, and:
#   TALLIVOX_TEST_COMPOSITOR      sway or weston
#   TALLIVOX_TEST_COMPOSITOR_PID  the compositor's process (tests of a compositor that goes away)
#   SWAYSOCK                      sway's IPC socket, for swaymsg (sway only)
#   DISPLAY                       sway's Xwayland with --xwayland; otherwise unset, so that nothing
#                                 in the command reaches an X server by accident
#
# usage: with_wayland.sh [--compositor sway|weston] [--scale S] [--size WxH] [--xwayland]
#                        command [args...]
#   --compositor  which compositor (default sway)
#   --scale       the output's scale (sway: a decimal such as 1.5; weston: a whole number)
#   --size        the output's size in pixels (default 1280x1024; sway's refresh is 60 Hz)
#   --xwayland    sway's Xwayland, open to this user's X clients (for the X11 build on Wayland)
#
# sway refuses to run as root: then it runs as nobody, with a private runtime folder that only
# nobody (and root) can enter.

wl_base=""
wl_pid=""
wl_command_pid=""

# Stops the command (if it still runs), the compositor with everything it started, and removes
# its folder. Safe to call more than once.
wl_stop() {
  if [ -n "$wl_command_pid" ]; then
    kill "$wl_command_pid" 2>/dev/null
    wait "$wl_command_pid" 2>/dev/null
    wl_command_pid=""
  fi
  if [ -n "$wl_pid" ]; then
    # The compositor leads its own process group (Xwayland, weston's shell helpers are in it).
    kill -TERM -- "-$wl_pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$wl_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$wl_pid" 2>/dev/null
    wait "$wl_pid" 2>/dev/null
    wl_pid=""
  fi
  if [ -n "$wl_base" ]; then
    rm -rf -- "$wl_base"
    wl_base=""
  fi
}

# wl_fail MESSAGE: the one line saying why the compositor is not there, and its log's last line.
wl_fail() {
  local last=""
  if [ -n "$wl_base" ] && [ -f "$wl_base/log" ]; then
    last=$(grep -v '^[[:space:]]*$' "$wl_base/log" | tail -n 1)
  fi
  echo "with_wayland.sh: $1${last:+ (last words: $last)}" >&2
  wl_stop
}

# wl_start COMPOSITOR SCALE SIZE XWAYLAND: starts the compositor and exports what reaches it;
# fails, with nothing left behind, when it does not start within the deadline.
wl_start() {
  local compositor="$1" scale="$2" size="$3" xwayland="$4" user="" runtime socket=""
  local width="${size%x*}" height="${size#*x}"
  wl_base=$(mktemp -d) || return 1
  runtime="$wl_base/run"
  mkdir -m 0700 "$runtime"

  case "$compositor" in
    sway)
      if [ "$(id -u)" -eq 0 ]; then
        user=nobody
        # nobody passes through the base folder (no listing) into its own runtime folder.
        chmod 0711 "$wl_base"
        chown nobody:nogroup "$runtime"
      fi
      {
        echo "output HEADLESS-1 mode ${width}x${height}@60Hz"
        [ -z "$scale" ] || echo "output HEADLESS-1 scale $scale"
        if [ "$xwayland" = 1 ]; then echo "xwayland force"; else echo "xwayland disable"; fi
        # Run once the outputs exist: writes what a client needs to reach this sway.
        echo "exec $wl_base/ready.sh"
      } >"$wl_base/config"
      # Runs as sway's user: grants the test's user (root) its Xwayland, then says it is ready.
      cat >"$wl_base/ready.sh" <<'EOF'
#!/bin/sh
granted=0
if [ -n "${DISPLAY:-}" ] && [ -n "${TALLIVOX_GRANT_USER:-}" ]; then
  xhost "+si:localuser:$TALLIVOX_GRANT_USER" >/dev/null 2>&1 || granted=$?
fi
printf 'WAYLAND_DISPLAY=%s\nSWAYSOCK=%s\nDISPLAY=%s\nGRANTED=%s\n' \
  "$WAYLAND_DISPLAY" "$SWAYSOCK" "${DISPLAY:-}" "$granted" >"$XDG_RUNTIME_DIR/ready.part"
mv "$XDG_RUNTIME_DIR/ready.part" "$XDG_RUNTIME_DIR/ready"
EOF
      chmod 0755 "$wl_base/ready.sh"
      chmod 0644 "$wl_base/config"
      local grant=""
      [ "$xwayland" != 1 ] || [ -z "$user" ] || grant=root
      # Xwayland made by nobody would otherwise create the shared X socket folder as its own.
      if [ "$xwayland" = 1 ] && [ -n "$user" ] && [ ! -d /tmp/.X11-unix ]; then
        mkdir -m 1777 /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
      fi
      # Its own process group, so that stopping it stops Xwayland too. A clean environment: none
      # of the caller's displays, and a home and cache it may write.
      set -m
      if [ -n "$user" ]; then
        env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
          XDG_CACHE_HOME="$runtime/cache" LANG=C.UTF-8 TALLIVOX_GRANT_USER="$grant" \
          WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
          setpriv --reuid=nobody --regid=nogroup --clear-groups \
          sway --config "$wl_base/config" >"$wl_base/log" 2>&1 &
      else
        env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
          XDG_CACHE_HOME="$runtime/cache" LANG=C.UTF-8 TALLIVOX_GRANT_USER="" \
          WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
          sway --config "$wl_base/config" >"$wl_base/log" 2>&1 &
      fi
      wl_pid=$!
      set +m
      for _ in $(seq 400); do
        [ -e "$runtime/ready" ] && break
        kill -0 "$wl_pid" 2>/dev/null || break
        sleep 0.05
      done
      if [ ! -e "$runtime/ready" ]; then
        wl_fail "sway did not start"
        return 1
      fi
      local key value
      while IFS='=' read -r key value; do
        case "$key" in
          WAYLAND_DISPLAY) socket="$value" ;;
          SWAYSOCK) export SWAYSOCK="$value" ;;
          DISPLAY) if [ -n "$value" ]; then export DISPLAY="$value"; fi ;;
          GRANTED)
            if [ "$value" != 0 ]; then
              wl_fail "sway's Xwayland did not let this user in (xhost status $value)"
              return 1
            fi
            ;;
        esac
      done <"$runtime/ready"
      if [ "$xwayland" = 1 ] && [ -z "${DISPLAY:-}" ]; then
        wl_fail "sway started without Xwayland"
        return 1
      fi
      ;;
    weston)
      if ! [[ "$scale" =~ ^[0-9]*$ ]]; then
        wl_fail "weston takes a whole number as its scale, not $scale"
        return 2
      fi
      socket=wayland-tallivox
      local options=(--backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0
                     --width="$width" --height="$height" --debug)
      [ -z "$scale" ] || options+=(--scale="$scale")
      set -m
      env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        XDG_CACHE_HOME="$runtime/cache" LANG=C.UTF-8 \
        weston "${options[@]}" >"$wl_base/log" 2>&1 &
      wl_pid=$!
      set +m
      # The socket is made once the shell's globals are registered; a client is served from then.
      for _ in $(seq 400); do
        [ -S "$runtime/$socket" ] && break
        kill -0 "$wl_pid" 2>/dev/null || break
        sleep 0.05
      done
      if [ ! -S "$runtime/$socket" ]; then
        wl_fail "weston did not start"
        return 1
      fi
      ;;
  esac
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
  export TALLIVOX_TEST_COMPOSITOR="$compositor" TALLIVOX_TEST_COMPOSITOR_PID="$wl_pid"
}

# The command under a compositor of its own.
wl_main() {
  local compositor=sway scale="" size=1280x1024 xwayland=0 status signal
  local usage="usage: with_wayland.sh [--compositor sway|weston] [--scale S] [--size WxH] [--xwayland] command [args...]"
  while [ $# -gt 0 ]; do
    case "$1" in
      --compositor) compositor="${2:?}"; shift 2 ;;
      --scale) scale="${2:?}"; shift 2 ;;
      --size) size="${2:?}"; shift 2 ;;
      --xwayland) xwayland=1; shift ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  # What goes into the compositor's configuration is checked to be only what it should be.
  if [ $# -eq 0 ] || ! [[ "$compositor" =~ ^(sway|weston)$ ]] \
    || ! [[ "$scale" =~ ^([0-9]+(\.[0-9]+)?)?$ ]] || ! [[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
    echo "$usage" >&2
    return 2
  fi
  if [ "$xwayland" = 1 ] && [ "$compositor" != sway ]; then
    echo "with_wayland.sh: --xwayland is offered with sway only" >&2
    return 2
  fi
  if ! command -v "$compositor" >/dev/null; then
    echo "with_wayland.sh: $compositor is not installed (scripts/setup.sh installs it)" >&2
    return 1
  fi

  # Whatever ends this script, the command and the compositor go and the folder is removed.
  trap 'wl_stop' EXIT
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064 # the signal's name is fixed now
    trap "wl_forward $signal" "$signal"
  done
  unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK
  wl_start "$compositor" "$scale" "$size" "$xwayland" || return $?

  # In the background, so that a signal to this script is handled at once, not after the command.
  "$@" <&0 &
  wl_command_pid=$!
  wait "$wl_command_pid"
  status=$?
  wl_command_pid=""
  wl_stop
  return $status
}

# wl_forward SIGNAL: the command has the signal too; everything stops, with the shell's status.
wl_forward() {
  local number
  number=$(kill -l "$1")
  [ -z "$wl_command_pid" ] || kill "-$1" "$wl_command_pid" 2>/dev/null
  wl_stop
  trap - EXIT
  exit $((128 + number))
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  wl_main "$@"
  exit $?
fi
