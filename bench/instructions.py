"""Instructions of the reference loop and of the program, counted by callgrind on Mesa's softpipe
(figures that repeat to the digit, unlike a frame rate on a shared machine): per frame over the
same swaps of each, and for the start-up, from the process's start up to and with its first swap,
with the program's largest own contributors. Needs valgrind and a display;
bench/run.sh calls it after bench.py.

Beside the totals, each side's instructions per frame outside Mesa's renderer (callgrind counts
per object; the objects of Mesa's packages are the renderer, everything else is the process and
its libraries), so that a program's overhead cannot hide inside the renderer's millions.

Two targets, the same in the report and in the gate: the program's instructions per frame at most
TOTAL_TARGET times the reference's, and its part outside the renderer (its own work) at most
OUTSIDE_TARGET times the reference's. --gate makes them a check: the status is 1 when either is
missed (CI runs it with --per-frame-only --gate)."""

import argparse
import functools
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402
import bench_analysis as ba  # noqa: E402

TOTAL_TARGET = 1.005
OUTSIDE_TARGET = 1.10
STARTUP_TARGET = 1.01
SIZE = "604x422"  # the reference's default, the program's client area from its form resource
CONTRIBUTORS = 8


def count(command, env, workdir, tag, first, last, timeout):
    """Instructions from just after swap `first` (0: the process's start) to just after swap
    `last`; (None, reason) on failure, else (count, the dump's path)."""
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
    return events["Ir"], dumps[0]


@functools.lru_cache(maxsize=None)
def package_of(path):
    """The Debian package that installed a file, or None (built here, or not from a package)."""
    try:
        found = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True,
                               text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if found.returncode != 0 or ":" not in found.stdout:
        return None
    return found.stdout.split(":", 1)[0].strip()


def is_renderer(path):
    """Whether an object is Mesa's renderer: from a Mesa package (the driver, its gallium core,
    the GLX and GL API parts Mesa ships) or the LLVM its software renderers compile with."""
    package = package_of(path) or ""
    return "mesa" in package or "gallium" in package or package.startswith("libllvm")


def outside_renderer(dump):
    """(instructions outside Mesa's renderer and what it calls, {object: its share of them})."""
    with open(dump) as f:
        return ba.callgrind_outside(f.read(), lambda ob: ob is not None and is_renderer(ob))


def own_contributors(dump, program, limit):
    """The program's functions that cost the most themselves (their own instructions and their
    calls into libraries and the driver): [(count, name)]."""
    with open(dump) as f:
        return ba.callgrind_own_costs(f.read(), os.path.realpath(program))[:limit]


def softpipe_env(shim, **more):
    """The environment of a counted run: the trace shim preloaded (it marks the measured swaps)
    and Mesa's softpipe, whose counts repeat; `more` on top."""
    return dict(os.environ, LD_PRELOAD=shim, LIBGL_ALWAYS_SOFTWARE="1",
                GALLIUM_DRIVER="softpipe", **more)


def add_frame_options(parser):
    """The counted frames (--first, --last) and the time each counted run may take."""
    # The gate's frames: every frame before the last runs under callgrind, so few keep it quick.
    parser.add_argument("--first", type=int, default=20, help="count instructions after this swap")
    parser.add_argument("--last", type=int, default=50, help="up to and with this swap")
    parser.add_argument("--timeout", type=float, default=900.0, help="seconds per counted run")


def count_per_frame(say, sides, env, workdir, first, last, timeout):
    """Counts each (side, command) of `sides` over the frames after swap `first` up to `last` and
    says its instructions per frame, in all and outside the renderer; returns ({side: per frame},
    {side: (outside the renderer per frame, {object: its share})}), without the sides that
    failed (said with the reason)."""
    frames = last - first
    per_frame, outside = {}, {}
    for side, command in sides:
        total, result = count(command, env, workdir, side, first, last, timeout)
        if total is None:
            say(f"  {side:<9} -  [{result}]")
            continue
        per_frame[side] = total / frames
        own, objects = outside_renderer(result)
        outside[side] = (own / frames, objects)
        say(f"  {side:<9} {per_frame[side]:14,.0f} instructions per frame, of them "
            f"{own / frames:12,.0f} outside Mesa's renderer")
    return per_frame, outside


def verdict(ratio, target):
    return f"target <= {target}: {'met' if ratio <= target else 'MISSED'}"


def say_per_frame(say, per_frame, outside, frames):
    """The per-frame ratios against their targets and the split by object; True when a target
    is missed."""
    ratio = per_frame["program"] / per_frame["reference"]
    mine, theirs = outside["program"][0], outside["reference"][0]
    own = mine / theirs
    say(f"  ratio program/reference {ratio:.4f} ({verdict(ratio, TOTAL_TARGET)})")
    say(f"  outside the renderer: program/reference {own:.4f} ({verdict(own, OUTSIDE_TARGET)}), "
        f"the program {mine - theirs:+,.0f} instructions per frame "
        f"({(mine - theirs) / per_frame['reference'] * 100:+.3f}% of the reference's total)")
    say("  by object, instructions per frame outside the renderer (reference, program; each "
        "object's own less the inclusive cost of the renderer's calls into it, so one that the "
        "renderer calls through, such as libX11, reads low or 0):")
    names = set(outside["reference"][1]) | set(outside["program"][1])
    rows = sorted(names, key=lambda ob: -max(outside["reference"][1].get(ob, 0),
                                             outside["program"][1].get(ob, 0)))
    for ob in rows[:CONTRIBUTORS]:
        a, b = (outside[side][1].get(ob, 0) / frames for side in ("reference", "program"))
        say(f"    {a:12,.0f} {b:12,.0f}  {os.path.basename(ob or '?')}")
    return ratio > TOTAL_TARGET or own > OUTSIDE_TARGET


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build directory with bench/ targets")
    parser.add_argument("--program", required=True, help="the program's executable")
    add_frame_options(parser)
    parser.add_argument("--per-frame-only", action="store_true", help="leave out the start-up")
    parser.add_argument("--gate", action="store_true",
                        help="status 1 when a per-frame target is missed")
    parser.add_argument("--out", help="also write the report here")
    args = parser.parse_args()
    if not 0 < args.first < args.last:
        parser.error("need 0 < --first < --last")

    shim = os.path.join(args.build, "bench", "libtallivox_bench_trace.so")
    reference = os.path.join(args.build, "bench", "reference_loop")
    env = softpipe_env(shim)
    sides = (("reference", [reference, SIZE]), ("program", [args.program]))
    lines = []

    def say(text):
        print(text, flush=True)
        lines.append(text)

    frames = args.last - args.first
    say(f"Instructions per frame: callgrind, Mesa softpipe, {SIZE}, the {frames} frames after "
        f"swap {args.first} of each side")
    with tempfile.TemporaryDirectory(prefix="tallivox-instructions-") as workdir:
        per_frame, outside = count_per_frame(say, sides, env, workdir, args.first, args.last,
                                             args.timeout)
        ok = len(per_frame) == len(sides)
        missed = len(per_frame) != 2
        if len(per_frame) == 2:
            missed = say_per_frame(say, per_frame, outside, frames)

        if not args.per_frame_only:
            say("Start-up: instructions from the process's start up to and with its first swap "
                "(callgrind, softpipe)")
            startup = {}
            for side, command in sides:
                total, result = count(command, env, workdir, f"{side}-startup", 0, 1,
                                      args.timeout)
                if total is None:
                    say(f"  {side:<9} -  [{result}]")
                    ok = False
                    continue
                startup[side] = (total, result)
                say(f"  {side:<9} {total:16,d} instructions")
            if len(startup) == 2:
                r = startup["program"][0] / startup["reference"][0]
                say(f"  ratio program/reference {r:.4f} ({verdict(r, STARTUP_TARGET)})")
            if "program" in startup:
                say("  the program's largest own contributors (each function's own instructions "
                    "and its calls into libraries and the driver):")
                for total, name in own_contributors(startup["program"][1], args.program,
                                                    CONTRIBUTORS):
                    say(f"    {total:14,d}  {name}")

    if args.out:
        bench.write_report(args.out, lines)
    if not ok:
        return 1
    if args.gate and missed:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
