#!/usr/bin/env bash
# Installs what building, running and testing Tallivox need on Debian 12, skipping what is
# already there. Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config python3   # toolchain
  libx11-dev libgl-dev libglx-dev     # X11 and the system GL library
  libgl1-mesa-dri libglx-mesa0        # Mesa's software renderer
  libgtest-dev googletest             # unit tests
  khronos-api                         # OpenGL registry the declarations are generated from
  xvfb xdotool x11-utils x11-apps     # virtual display, input and window tools for the tests
  openbox                             # a reparenting window manager the tests also run under
  imagemagick                         # screenshots as PNG
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
