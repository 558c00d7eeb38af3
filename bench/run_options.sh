# shellcheck shell=bash
# What bench/run.sh and bench/windows/run.sh share (sourced): the check of the round options both
# take, and the interpreter both run the benchmark with.

# Exits with status 2 unless ROUNDS is a positive integer and SECONDS and WARMUP are numbers.
check_run_options() {  # ROUNDS SECONDS WARMUP
  local number='^[0-9]+(\.[0-9]+)?$'
  if ! [[ "$1" =~ ^[1-9][0-9]*$ && "$2" =~ $number && "$3" =~ $number ]]; then
    echo "bench: rounds must be a positive integer, seconds and warmup numbers" >&2
    exit 2
  fi
}

# Debian's interpreter, which sees the packages set-up installs (matplotlib for the plots),
# whatever other python3 comes first in PATH.
bench_python() {
  if [ -x /usr/bin/python3 ]; then echo /usr/bin/python3; else echo python3; fi
}
