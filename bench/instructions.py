"""Instructions per frame of the reference loop and of the program, counted by callgrind on
Mesa's softpipe over the same swaps of each (the figure repeats to the digit, unlike a frame
rate on a shared machine). Needs valgrind and a display; bench/run.sh calls it after bench.py."""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import bench_analysis as ba  # noqa: E402

TARGET_RATIO = 1.005
SIZE = "604x422"  # the reference's default, the program's client area from its form resource


def count(command, env, workdir, tag, first, last, timeout):
    """Instructions from just after swap `first` to just after swap `last`; (None, reason) on
    failure."""
    out = os.path.join(workdir, tag)
    valgrind = ["valgrind", "--tool=callgrind", "--zero-before=tallivox_bench_measure_begin",
                "--dump-before=tallivox_bench_measure_end", f"--callgrind-out-file={out}.%p"]
    env = dict(env, TALLIVOX_BENCH_MEASURE_SWAPS=f"{first}:{last}")
    try:
        done = subprocess.run(valgrind + command, env=env, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, f"did not reach swap {last} within {timeout} s"
    if done.returncode != 0:
        return None, f"ended with status {done.returncode}: {done.stderr.strip()[-300:]}"
    # The dump taken at the end marker is the one with the ".1" suffix.
    dumps = glob.glob(f"{out}.*.1")
    if len(dumps) != 1:
        return None, "callgrind left no dump of the measured frames"
    with open(dumps[0]) as f:
        events = ba.callgrind_events(f.read())
    if not events or "Ir" not in events:
        return None, "the dump has no instruction count"
    return events["Ir"], None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build directory with bench/ targets")
    parser.add_argument("--program", required=True, help="the program's executable")
    parser.add_argument("--first", type=int, default=100, help="measure after this swap")
    parser.add_argument("--last", type=int, default=160, help="up to and with this swap")
    parser.add_argument("--timeout", type=float, default=900.0, help="seconds per run")
    parser.add_argument("--out", help="also write the report here")
    args = parser.parse_args()
    if not 0 < args.first < args.last:
        parser.error("need 0 < --first < --last")

    shim = os.path.join(args.build, "bench", "libtallivox_bench_trace.so")
    reference = os.path.join(args.build, "bench", "reference_loop")
    env = dict(os.environ, LD_PRELOAD=shim, LIBGL_ALWAYS_SOFTWARE="1",
               GALLIUM_DRIVER="softpipe")
    frames = args.last - args.first
    lines = [f"Instructions per frame: callgrind, Mesa softpipe, {SIZE}, the {frames} frames "
             f"after swap {args.first} of each side"]
    per_frame = {}
    with tempfile.TemporaryDirectory(prefix="tallivox-instructions-") as workdir:
        for side, command in (("reference", [reference, SIZE]), ("program", [args.program])):
            total, error = count(command, env, workdir, side, args.first, args.last,
                                 args.timeout)
            if error:
                lines.append(f"  {side:<9} -  [{error}]")
                continue
            per_frame[side] = total / frames
            lines.append(f"  {side:<9} {per_frame[side]:14,.0f} instructions per frame")
    if len(per_frame) == 2:
        ratio = per_frame["program"] / per_frame["reference"]
        verdict = "met" if ratio <= TARGET_RATIO else "MISSED"
        lines.append(f"  ratio program/reference {ratio:.4f} (target <= {TARGET_RATIO}: "
                     f"{verdict})")
    report = "\n".join(lines)
    print(report, flush=True)
    if args.out:
        bench.write_report(args.out, [report])
    return 0 if len(per_frame) == 2 else 1


if __name__ == "__main__":
    sys.exit(main())
