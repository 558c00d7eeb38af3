"""The Wayland benchmark: runs the bare EGL + Wayland loop (bench/wayland_loop.cpp) and the program
on the Wayland backend alternately on the current sway (scripts/with_wayland.sh gives a headless
one), in rounds of pairs A-B, B-A, at swap interval 1 and then at interval 0, both windows
floating at 604x422. Reports, with the X11 benchmark's reading of frame times (bench.py: steady
windows, tails where the sample carries them, ratios with 95% intervals over rounds, verdicts):

- at interval 1, the share of each side's frames that miss the refresh (a frame time above
  bench_analysis.MISS_FACTOR refresh periods, the refresh read from sway), per round and pooled,
  and the program's share less the loop's with its interval over rounds and a verdict;
- at interval 0, the frame-time distributions and the rate verdict of the X11 benchmark;
- then the instructions per frame of both at interval 1 (callgrind on softpipe, the same frames
  of each, bench/instructions.py's count and targets).

The program has no setting for its swap interval; at interval 0 the trace shim answers its own
frame callbacks at once (TALLIVOX_BENCH_UNPACED), so its backend does not wait.
bench/run.sh --wayland sets up the compositor and calls this."""

import argparse
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
import bench  # noqa: E402
import bench_analysis as ba  # noqa: E402
import instructions  # noqa: E402
import sway_views  # noqa: E402

SIZE = "604x422"  # the program's client area from its form resource, the loop's default
SIDES = [("reference", "bare loop", "reference"), ("program", "program", "program")]
INTERVALS = (1, 0)
# The program may miss the refresh on at most this share of frames more than the bare loop.
MISS_MARGIN = 0.01


def swaymsg(*args, timeout=10):
    return subprocess.run(["swaymsg", *args], capture_output=True, text=True, timeout=timeout)


def sway_view(pid):
    """sway's view of the process's window, or None while it has none."""
    tree = swaymsg("-t", "get_tree")
    if tree.returncode != 0:
        return None
    try:
        found = [v for v in sway_views.views(json.loads(tree.stdout)) if v.get("pid") == pid]
    except ValueError:
        return None
    return found[0] if found else None


def compositor_pid():
    text = os.environ.get("TALLIVOX_TEST_COMPOSITOR_PID", "")
    return int(text) if text.isdigit() else None


def run_one(tools, loop, key, interval, seconds, workdir, tag):
    """One run of one side at one interval, watched for `seconds` once its window shows, then
    closed by the compositor (as a user closes it)."""
    kind = key
    run = bench.Run(key, SIZE)
    trace_path = os.path.join(workdir, f"{tag}.trace")
    env = bench.trace_env(tools, trace_path, seconds)
    if kind == "reference":
        command = [loop, "--interval", str(interval), SIZE]
    else:
        command = [tools.program]
        env["TALLIVOX_BACKEND"] = "wayland"
        if interval == 0:
            env["TALLIVOX_BENCH_UNPACED"] = "1"
    # The probe stamps the launch just before it execs, keeping the pid, as in the X11 runs.
    process = subprocess.Popen([tools.probe, "launch", *command], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        deadline = time.monotonic() + 20
        view = None
        while view is None and time.monotonic() < deadline and process.poll() is None:
            view = sway_view(process.pid)
            if view is None:
                time.sleep(0.1)
        if view is None:
            status = process.poll()
            run.error = ("no window appeared" if status is None else
                         f"ended with status {status} before showing a window")
            return run
        waits = bench.WaitWatch(process.pid, [compositor_pid()] if compositor_pid() else [])
        waits.start()
        cpu_start, time_start = bench.process_cpu(process.pid), time.monotonic_ns()
        time.sleep(seconds)
        cpu_end, time_end = bench.process_cpu(process.pid), time.monotonic_ns()
        waits.stop(run)
        run.end_ns, run.watched_ns = time_end, time_end - time_start
        run.hwm_kb = bench.peak_kb(process.pid)
        swaymsg(f"[pid={process.pid}] kill")
        out = bench.ended(process, run, tag, "did not end on the compositor's close")
        if out is None:
            return run
        if not os.path.exists(trace_path):
            run.error = "left no trace"
            return run
        with open(trace_path) as f:
            trace = ba.parse_trace(f.read())
        if kind == "reference":
            rates = bench.reference_rates(run, out)
        else:
            # No X property to watch: the caption's rates are the titles the shim recorded while
            # watched, without the interval that began before.
            shown = [ba.caption_fps(text) for t, text in ba.title_series(trace.titles)
                     if time_start < t <= time_end]
            rates = [fps for fps in shown[1:] if fps is not None]
        bench.take_rates(run, rates)
        bench.take_trace(run, trace, kind, cpu_end - cpu_start, (time_start, time_end))
        return run
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def measure(tools, loop, args, say, interval, workdir, loads):
    """The rounds of one interval, each settled as bench.py settles them; the load average is
    read after each round, as bench.py reads it."""
    rounds = []
    for index in range(1, args.rounds + 1):
        rnd = bench.play_round(index, SIDES, lambda key: run_one(
            tools, loop, key, interval, args.seconds, workdir, f"i{interval}-{index}-{key}"))
        bench.settle(rnd, SIDES, round(args.warmup * 1e9))
        bench.say_round(say, rnd, SIDES, args.warmup)
        rounds.append(rnd)
        loads.append(os.getloadavg()[0])
    return rounds


def summarise_misses(say, rounds, period_us, doubted):
    """Interval 1: each side's share of frames that missed the refresh, per round and pooled,
    the program's less the loop's over rounds, and the verdict; returns the JSON entry."""
    limit_ms = ba.MISS_FACTOR * period_us / 1e3
    say(f"  missed refreshes (frame time above {ba.MISS_FACTOR:g} refresh periods, "
        f"{limit_ms:.2f} ms; refresh {1e6 / period_us:.2f} Hz), steady windows:")
    per_round = []
    for r in rounds:
        shares = {key: ba.missed_share(r.runs[key].frame_us, period_us) for key, _, _ in SIDES}
        per_round.append(shares)
        say(f"    round {r.index}: " + ", ".join(
            f"{label} {bench.fmt(shares[key] and shares[key] * 100, '.2f', 1)}% of "
            f"{len(r.runs[key].frame_us)} frames" for key, label, _ in SIDES))
    pooled = {}
    for key, label, _ in SIDES:
        frames = [t for r in rounds for t in r.runs[key].frame_us]
        pooled[key] = ba.missed_share(frames, period_us)
        span = sum(frames) / 1e6
        say(f"    {label} pooled: {bench.fmt(pooled[key] and pooled[key] * 100, '.2f', 1)}% of "
            f"{len(frames)} frames over {span:.1f} s")
    differences = [s["program"] - s["reference"] for s in per_round
                   if s["program"] is not None and s["reference"] is not None]
    difference = ba.difference_over_rounds(differences)
    verdict = ba.goal_verdict(difference, MISS_MARGIN, False, doubted)
    text = difference.text(".4f") if difference else "- (too few rounds)"
    say(f"    program less bare loop, share of frames [95%]: {text}")
    say(f"  verdict: missed refreshes (goal: the program's share at most the bare loop's + "
        f"{MISS_MARGIN:g}) {verdict}")
    return {"refresh_hz": round(1e6 / period_us, 3), "miss_factor": ba.MISS_FACTOR,
            "rounds": per_round, "pooled": pooled,
            "difference": difference.as_dict() if difference else None,
            "margin": MISS_MARGIN, "verdict": verdict}


def count_instructions(say, tools, loop, args):
    """bench/instructions.py's per-frame count, on Wayland, of both sides at interval 1."""
    env = instructions.softpipe_env(tools.shim, TALLIVOX_BACKEND="wayland")
    sides = (("reference", [loop, "--interval", "1", SIZE]), ("program", [tools.program]))
    frames = args.last - args.first
    say(f"Instructions per frame on Wayland: callgrind, Mesa softpipe, {SIZE}, interval 1, the "
        f"{frames} frames after swap {args.first} of each side")
    with tempfile.TemporaryDirectory(prefix="tallivox-wayland-instructions-") as workdir:
        per_frame, outside = instructions.count_per_frame(say, sides, env, workdir, args.first,
                                                          args.last, args.timeout)
        if len(per_frame) != 2:
            return None
        missed = instructions.say_per_frame(say, per_frame, outside, frames)
    return {"frames": frames, "after_swap": args.first, "per_frame": per_frame,
            "outside_renderer": {side: value[0] for side, value in outside.items()},
            "targets": {"total": instructions.TOTAL_TARGET,
                        "outside": instructions.OUTSIDE_TARGET},
            "met": not missed}


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    bench.add_run_options(parser, "rounds per interval")
    instructions.add_frame_options(parser)
    parser.add_argument("--no-instructions", action="store_true", help="frame times only")
    parser.add_argument("--instructions-only", action="store_true",
                        help="the instruction counts only (status 1 when a target is missed)")
    parser.add_argument("--out", help="also write the report here, and beside it the JSON, the "
                                      "frame times and the plots")
    args = parser.parse_args()
    if args.rounds < 1 or args.seconds <= args.warmup or not 0 < args.first < args.last:
        parser.error("need rounds >= 1, seconds > warmup and 0 < first < last")
    return args


def main():
    args = parse_args()
    args.against_itself = False
    tools = bench.Tools(args.build, args.program)
    loop = os.path.join(args.build, "bench", "wayland_loop")
    lines = []

    def say(text=""):
        print(text, flush=True)
        lines.append(text)

    outputs = swaymsg("-t", "get_outputs")
    period_us = ba.refresh_period_us(json.loads(outputs.stdout) if outputs.returncode == 0
                                     else None)
    if period_us is None:
        sys.exit("wayland.py: no output with a refresh rate (is this sway?)")
    # Every window floats at its own size, as the program's form asks for 604x422.
    swaymsg('for_window [app_id=".*"] floating enable')
    if args.instructions_only:
        found = count_instructions(say, tools, loop, args)
        if args.out:
            bench.write_report(args.out, lines)
        sys.exit(0 if found and found["met"] else 1)
    started = datetime.datetime.now(datetime.timezone.utc)
    say(f"Tallivox Wayland benchmark, the program (Wayland backend) against a bare EGL + Wayland "
        f"loop: {args.rounds} rounds of {args.seconds:g} s per run at each interval, {SIZE}, "
        f"sway {os.environ.get('WAYLAND_DISPLAY', '?')} at {1e6 / period_us:.2f} Hz")
    say(f"Machine: {os.cpu_count() or 1} CPUs, {bench.load_average()} at start. CPU wait: the "
        f"run's threads' and the compositor's, as the X11 benchmark reads it.")
    loads = [os.getloadavg()[0]]
    measured = {}
    with tempfile.TemporaryDirectory(prefix="tallivox-wayland-bench-") as workdir:
        for interval in INTERVALS:
            say()
            say(f"== interval {interval}" + (" (the program's frame callbacks answered at once "
                                              "by the trace shim)" if interval == 0 else ""))
            measured[interval] = measure(tools, loop, args, say, interval, workdir, loads)
    cores, _, contended, doubts = bench.judge_run(say, args.rounds, measured, loads)
    report = {"meta": dict(bench.machine_meta(args.build), compositor="sway",
                           sway=bench.package_version("sway"), refresh_hz=1e6 / period_us,
                           load_max_1min=max(loads), contended_rounds=contended,
                           date=started.strftime("%Y-%m-%dT%H:%M:%SZ")),
              "settings": {"rounds": args.rounds, "seconds": args.seconds,
                           "warmup_s": args.warmup, "size": SIZE},
              "doubts": doubts, "intervals": {}}
    meta = report["meta"]
    stored = {"title": "Tallivox on Wayland against a bare EGL + Wayland loop",
              "prefix": "wayland-", "series": [],
              "where": f"Linux, headless sway at {1e6 / period_us:.0f} Hz; commit "
                       f"{(meta['commit'] or '?')[:12]}",
              "when": f"{started.strftime('%Y-%m-%d %H:%M UTC')}, load average up to "
                      f"{max(loads):.2f} on {cores} CPUs"}
    for interval, rounds in measured.items():
        say()
        name = f"{SIZE}-interval{interval}"
        entry, series = bench.summarise(say, name, rounds, SIDES, args, doubts, None)
        if interval == 1:
            entry["missed_refreshes"] = summarise_misses(say, rounds, period_us, bool(doubts))
        else:
            # Unpaced means far above the refresh: else the shim's answer did not take.
            rate = (entry["pooled"].get("program") or {}).get("mean_fps")
            if rate is not None and rate < 1.5e6 / period_us:
                say(f"  WARNING: the program ran at {rate:.1f} fps at interval 0, not clearly "
                    "above the refresh: its frame callbacks were not answered at once")
        report["intervals"][str(interval)] = entry
        stored["series"].append(series)
    if not args.no_instructions:
        say()
        report["instructions"] = count_instructions(say, tools, loop, args)
    if args.out:
        bench.save(args.out, report, stored, say, lines)


if __name__ == "__main__":
    main()
