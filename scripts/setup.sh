#!/usr/bin/env bash
# Installs what building, running and testing Tallivox need on Debian 12 or 13, skipping what is
# already there. Needs root (or sudo) only when something is missing.
#   setup.sh [--windows]
set -euo pipefail

packages=(
  g++ cmake make pkg-config python3   # toolchain
  git                                 # the Debian 13 script's tests commit a fixture checkout
  libx11-dev libgl-dev libglx-dev     # X11 and the system GL library
  libxrandr-dev                       # the monitors of a screen (RandR), for the work area
  libopengl-dev                       # GLVND's libOpenGL: CMake 3.31 makes OpenGL::GLX only with it
  libgl1-mesa-dri libglx-mesa0        # Mesa's software renderer
  libgtest-dev googletest             # unit tests
  khronos-api                         # OpenGL registry the declarations are generated from
  xvfb xdotool x11-utils x11-apps     # virtual display, input and window tools for the tests
  x11-xserver-utils                   # xrdb: a desktop's Xft.dpi for the scaling test
  openbox                             # a reparenting window manager the tests also run under
  imagemagick                         # screenshots as PNG
  valgrind                            # the benchmark's instructions per frame (callgrind)
  python3-matplotlib                  # the benchmark's frame-time plots
  clang clang-tidy                    # the Clang build and the static checks (scripts/tidy.sh)
  dpkg-dev file                       # CPack's Debian package: dpkg-shlibdeps, and file for it
  lintian desktop-file-utils man-db   # checks of the package, its desktop entry and manual
  # Wayland: the backend's libraries (EGL over Mesa, the client-side frame, its text and keys)
  libwayland-dev wayland-protocols libegl-dev libegl-mesa0 libxkbcommon-dev
  libdecor-0-dev libdecor-0-plugin-1-cairo libcairo2-dev libpango1.0-dev fonts-dejavu-core
  # ...and the compositors the tests run it on, their screenshots and sway's Xwayland
  sway weston grim xwayland
  wtype                               # a virtual keyboard on sway: the contract suite's key presses
)

# --windows: also what the Windows build and its tests under Wine need (64-bit Wine only; no
# i386 architecture). Wine loads the X libraries below at run time, so they are listed here.
if [ "${1:-}" = "--windows" ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    wine wine64 fonts-wine
    libgl1 libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1
    libxxf86vm1
  )
fi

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
