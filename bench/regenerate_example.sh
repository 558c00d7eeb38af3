#!/usr/bin/env bash
# Regenerates the committed example (bench/example/) and the figures in bench/README.md from a
# full A/A run (bench/run.sh --against-itself: the reference loop against itself, the noise
# floor) and a full A/B run (bench/run.sh: the program against the reference loop, with the
# instruction counts, judged by that A/A run's noise), then shows what changed for a commit.
# Only on a quiet machine: before each run it waits, up to --wait seconds (default 900), for the
# one-minute load average to fall below 1, and refuses when it does not (--anyway runs regardless;
# the figures then say the load they were taken at). --windows also runs the Windows benchmark
# under Wine (about five minutes more), --wayland the Wayland one on a headless sway (about
# eight minutes more).
#
# usage: bench/regenerate_example.sh [--anyway] [--windows] [--wayland] [--wait SECONDS]
#        (about ten minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

anyway=0
windows=0
wayland=0
wait_s=900
usage="usage: bench/regenerate_example.sh [--anyway] [--windows] [--wayland] [--wait SECONDS]"
while [ $# -gt 0 ]; do
  case "$1" in
    --anyway) anyway=1; shift ;;
    --windows) windows=1; shift ;;
    --wayland) wayland=1; shift ;;
    --wait) wait_s="${2:?}"; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if ! [[ "$wait_s" =~ ^[0-9]+$ ]]; then
  echo "$usage" >&2
  exit 2
fi

# Waits for a quiet machine (a one-minute load average below 1), at most $wait_s seconds.
quiet() {
  local waited=0 load
  while :; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    awk -v l="$load" 'BEGIN { exit !(l < 1) }' && return 0
    if [ "$anyway" = 1 ]; then
      echo "bench: the load average is $load; running anyway" >&2
      return 0
    fi
    if [ "$waited" -ge "$wait_s" ]; then
      echo "bench: the load average is still $load after ${waited} s; the example is taken" \
        "below 1 (--anyway overrides)" >&2
      return 1
    fi
    sleep 15
    waited=$((waited + 15))
  done
}

quiet
bash bench/run.sh --against-itself
quiet
bash bench/run.sh
if [ "$windows" = 1 ]; then
  quiet
  bash bench/windows/run.sh
fi
if [ "$wayland" = 1 ]; then
  quiet
  bash bench/run.sh --wayland
fi

results=bench/results
example=bench/example
files=(latest.txt latest.json latest-frame-times.json.gz instructions.txt
       against-itself.txt against-itself.json against-itself-frame-times.json.gz)
for size in 604x422 1920x1080; do
  files+=("$size-distribution.png" "$size-frame-times.png"
          "against-itself-$size-distribution.png" "against-itself-$size-frame-times.png")
done
if [ "$wayland" = 1 ]; then
  files+=(wayland.txt wayland.json wayland-604x422-interval1-distribution.png
          wayland-604x422-interval0-distribution.png)
fi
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
