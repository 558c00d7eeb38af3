#!/usr/bin/env bash
# clang-tidy over the product code (app, scene, control, glapi, platform) with the checks of the
# repository's .clang-tidy, in parallel over the files; and the standard headers each test and
# benchmark file includes. Fails on any finding.
#   tidy.sh [BUILD_DIR]   a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON (test.sh
#                         --clang makes build-clang so); default build-tidy, configured here
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${1:-build-tidy}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DTALLIVOX_WERROR=ON >/dev/null
fi
# The Linux build compiles the x11 and fake parts of the platform; the win32 part is
# compiled by the mingw-w64 build only, which clang-tidy does not read.
# run-clang-tidy takes regular expressions: the checkout's path goes in escaped, and a pattern that
# names no file of the build is a failure, not a pass over nothing.
here=$(python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$PWD")
files_of() {
  python3 - "$build/compile_commands.json" "$1" <<'PYTHON'
import json, os, re, sys
pattern = re.compile(sys.argv[2])
names = {os.path.normpath(os.path.join(entry["directory"], entry["file"]))
         for entry in json.load(open(sys.argv[1], encoding="utf-8"))}
matched = [name for name in names if pattern.search(name)]
print(len(matched))
PYTHON
}
tidy() {
  local pattern="$1" count
  shift
  count=$(files_of "$pattern")
  if [ "$count" = 0 ]; then
    echo "tidy.sh: no file of $build/compile_commands.json matches $pattern" >&2
    exit 1
  fi
  run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$@" "$pattern"
}
tidy "^$here/(app|scene|control|glapi|vcl|platform)/"
# The tests and the benchmark include the standard headers of what they use, too (see
# misc-include-cleaner in .clang-tidy), where clang-tidy has that check (17 and later).
known=$(clang-tidy --list-checks -checks='-*,misc-include-cleaner' 2>/dev/null || true)
if [[ "$known" == *misc-include-cleaner* ]]; then
  tidy "^$here/(tests|bench|harness)/" -checks='-*,misc-include-cleaner'
fi
