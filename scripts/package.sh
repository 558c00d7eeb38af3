#!/usr/bin/env bash
# Makes the two packages in dist/ with CPack: the Debian package from a Release build
# (build-package) and the Windows zip from a Release cross-build (build-package-win32).
#   dist/tallivox_<version>_amd64.deb    sudo apt install ./dist/tallivox_<version>_amd64.deb
#   dist/tallivox-<version>-win64.zip    tallivox.exe, README.md, LICENSE
#   package.sh --deb                     the Debian package alone (CI's Debian 13 tier installs it)
set -euo pipefail
cd "$(dirname "$0")/.."
deb_only=0
if [ "${1:-}" = "--deb" ]; then deb_only=1; fi
if [ "$deb_only" = 1 ]; then bash scripts/setup.sh; else bash scripts/setup.sh --windows; fi
# dist/ holds what this run made and nothing older (CI installs the one .deb in it).
rm -rf dist
mkdir dist

# Tests are not part of a package; leaving them out keeps these builds short.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF -DTALLIVOX_WERROR=ON \
  >/dev/null
cmake --build build-package -j "$(nproc)" --target tallivox tallivox_icon tallivox_docs
(cd build-package && cpack -G DEB -B "$PWD/../dist" >/dev/null)
if [ "$deb_only" = 1 ]; then
  rm -rf dist/_CPack_Packages
  ls -l dist/*.deb
  exit 0
fi

cmake -S . -B build-package-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF -DTALLIVOX_WERROR=ON >/dev/null
cmake --build build-package-win32 -j "$(nproc)" --target tallivox
(cd build-package-win32 && cpack -G ZIP -B "$PWD/../dist" >/dev/null)

# CPack keeps its staging folders beside the packages.
rm -rf dist/_CPack_Packages
ls -l dist/*.deb dist/*.zip
