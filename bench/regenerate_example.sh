#!/usr/bin/env bash
# Regenerates the committed example (bench/example/) and the figures in bench/README.md from a
# full A/B run (bench/run.sh: the program against the reference loop, with the instruction
# counts) and a full A/A run (bench/run.sh --against-itself), then shows what changed for a
# commit. Only on a quiet machine: it refuses when the one-minute load average is 1 or more
# (--anyway overrides, and the figures then say the load they were taken at). --windows also runs
# the Windows benchmark under Wine (about five minutes more).
#
# usage: bench/regenerate_example.sh [--anyway] [--windows]      (about ten minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

anyway=0
windows=0
for arg in "$@"; do
  case "$arg" in
    --anyway) anyway=1 ;;
    --windows) windows=1 ;;
    *) echo "usage: bench/regenerate_example.sh [--anyway] [--windows]" >&2; exit 2 ;;
  esac
done
load=$(cut -d' ' -f1 /proc/loadavg)
if [ "$anyway" = 0 ] && ! awk -v l="$load" 'BEGIN { exit !(l < 1) }'; then
  echo "bench: the load average is $load; the example is taken below 1 (--anyway overrides)" >&2
  exit 1
fi

bash bench/run.sh
bash bench/run.sh --against-itself
[ "$windows" = 1 ] && bash bench/windows/run.sh

results=bench/results
example=bench/example
files=(latest.txt latest.json latest-frame-times.json.gz instructions.txt
       against-itself.txt against-itself.json against-itself-frame-times.json.gz)
for size in 604x422 1920x1080; do
  files+=("$size-distribution.png" "$size-frame-times.png"
          "against-itself-$size-distribution.png" "against-itself-$size-frame-times.png")
done
if [ "$windows" = 1 ]; then
  files+=(windows-latest.txt windows-latest.json windows-latest-frame-times.json.gz
          windows-604x422-distribution.png windows-604x422-frame-times.png)
fi
for file in "${files[@]}"; do
  cp "$results/$file" "$example/$file"
done
# A Windows report without its JSON is from before the steady-state method: not kept beside
# figures it cannot be compared with.
if [ ! -f "$example/windows-latest.json" ] && [ -f "$example/windows-latest.txt" ]; then
  rm "$example/windows-latest.txt"
  echo "bench: removed the old $example/windows-latest.txt (--windows regenerates it)"
fi
python3 bench/example_table.py "$example" bench/README.md
git status --short -- "$example" bench/README.md
