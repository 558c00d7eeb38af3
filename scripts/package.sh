#!/usr/bin/env bash
# Makes the two packages in dist/ with CPack: the Debian package from a Release build
# (build-package) and the Windows zip from a Release cross-build (build-package-win32).
#   dist/tallivox_<version>_amd64.deb    sudo apt install ./dist/tallivox_<version>_amd64.deb
#   dist/tallivox-<version>-win64.zip    tallivox.exe, README.md, LICENSE
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
mkdir -p dist

# Tests are not part of a package; leaving them out keeps these builds short.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF -DTALLIVOX_WERROR=ON >/dev/null
cmake --build build-package -j "$(nproc)" --target tallivox tallivox_icon tallivox_docs
(cd build-package && cpack -G DEB -B "$PWD/../dist" >/dev/null)

cmake -S . -B build-package-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALLIVOX_TESTS=OFF -DTALLIVOX_WERROR=ON >/dev/null
cmake --build build-package-win32 -j "$(nproc)" --target tallivox
(cd build-package-win32 && cpack -G ZIP -B "$PWD/../dist" >/dev/null)

# CPack keeps its staging folders beside the packages.
rm -rf dist/_CPack_Packages
ls -l dist/*.deb dist/*.zip
