"""Runs the reference loop and the program alternately on the current X display and reports
their frame rates, the ratio, peak memory, time to the first frame, the distribution of their
frame times over the same frame numbers and whether each caption's rate agrees with the swaps
counted over its interval; with --out, also the plots and the frame times they are drawn from. bench/run.sh sets up the display and calls
this; it can also be run by hand on any display with GLX."""

import argparse
import datetime
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_analysis as ba  # noqa: E402
import plots  # noqa: E402

TARGET_RATIO = 0.98
FIRST_FRAME_TARGET = 1.10
AGREEMENT = 0.01
SERIES = [("604x422", False), ("1920x1080", True)]


class Tools:
    def __init__(self, build, program):
        self.reference = os.path.join(build, "bench", "reference_loop")
        self.probe = os.path.join(build, "bench", "bench_probe")
        self.shim = os.path.join(build, "bench", "libtallivox_bench_trace.so")
        self.program = program

    def probe_run(self, *args, timeout=30):
        return subprocess.run([self.probe, *args], capture_output=True, text=True,
                              timeout=timeout)


class Run:
    """Figures of one run of one side."""

    def __init__(self, side, size):
        self.side, self.size = side, size
        self.fps = None
        self.intervals = 0
        self.hwm_kb = None
        self.first_frame_ms = None
        self.exit_status = None
        self.agreement = None  # worst relative deviation caption vs swaps
        self.agreement_intervals = 0
        self.digits = "-"
        self.spread = None  # smallest and largest interval rate
        self.cpu_us_per_frame = None  # CPU time of all the process's threads per swap
        self.error = None
        self.swaps = []  # CLOCK_MONOTONIC ns of every swap
        self.launch_ns = None  # the launch (or the shim's load) on the same clock
        self.measured = None  # indices of the first and last swap of the watched interval
        self.resize_ns = None  # when the resize was asked for
        self.frames = None  # indices of the swaps the distribution is read over
        self.distribution = None
        self.renderer = None


def process_cpu(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return ba.cpu_seconds(stat.read(), os.sysconf("SC_CLK_TCK"))


def load_average():
    return "load average " + " ".join(f"{x:.2f}" for x in os.getloadavg())


def find_window(tools, side, process, timeout=20.0):
    """The window of the launched process; None when none shows up or the process ends."""
    how = ["--pid", str(process.pid)] if side == "reference" else ["--name", ba.PROGRAM_CAPTION]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        found = tools.probe_run("find", *how, "--timeout", "0.5")
        if found.returncode == 0 and found.stdout.strip():
            return found.stdout.strip()
    return None


def run_one(tools, side, size, resize, seconds, workdir, tag):
    run = Run(side, size)
    trace_path = os.path.join(workdir, f"{tag}.trace")
    env = dict(os.environ, LD_PRELOAD=tools.shim, TALLIVOX_BENCH_TRACE=trace_path)
    command = [tools.probe, "launch"]
    command += [tools.reference, size] if side == "reference" else [tools.program]
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(tools, side, process)
        if window is None:
            status = process.poll()
            run.error = ("no window appeared" if status is None else
                         f"ended with status {status} before showing a window")
            return run
        if resize:
            width, height = size.split("x")
            run.resize_ns = time.monotonic_ns()
            if tools.probe_run("resize", window, width, height).returncode != 0:
                run.error = "the window could not be resized"
        cpu_start, time_start = process_cpu(process.pid), time.monotonic_ns()
        if side == "program":
            watched = tools.probe_run("watch", window, str(seconds), timeout=seconds + 30)
            rates = ba.program_rates(ba.parse_watch(watched.stdout), resize)
        else:
            time.sleep(seconds)
        cpu_end, time_end = process_cpu(process.pid), time.monotonic_ns()
        number = tools.probe_run("read-number", window)
        run.digits = "ok" if number.returncode == 0 else "unreadable"
        with open(f"/proc/{process.pid}/status") as status:
            run.hwm_kb = ba.vm_hwm_kb(status.read())
        tools.probe_run("close", window)
        try:
            out, err = process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            run.error = "did not end on the close request"
            return run
        run.exit_status = process.returncode
        if err.strip():
            sys.stderr.write(f"[{tag}] {err}")
        if side == "reference":
            rates, _, _ = ba.reference_output(out)
            run.renderer = ba.reference_renderer(out)
        run.fps = ba.mean(rates)
        run.intervals = len(rates)
        run.spread = ba.spread(rates)
        if os.path.exists(trace_path):
            with open(trace_path) as f:
                trace = ba.parse_trace(f.read())
            run.first_frame_ms = ba.first_frame_ms(trace)
            run.swaps = trace.swaps
            run.launch_ns = trace.launch_ns if trace.launch_ns is not None else trace.load_ns
            run.measured = ba.swap_range(trace.swaps, time_start, time_end)
            # time.monotonic_ns and the shim read the same clock, CLOCK_MONOTONIC.
            frames = ba.swaps_between(trace.swaps, time_start, time_end)
            if frames > 0:
                run.cpu_us_per_frame = (cpu_end - cpu_start) / frames * 1e6
            if side == "program":
                pairs = ba.caption_vs_swaps(trace.titles, trace.swaps)
                run.agreement = ba.worst_deviation(pairs)
                run.agreement_intervals = len(pairs)
        else:
            run.error = "left no trace"
        return run
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def fmt(value, spec, width):
    return format(format(value, spec) if value is not None else "-", f">{width}")


def describe(run):
    low, high = run.spread or (None, None)
    text = (f"{run.side:<9} fps {fmt(run.fps, '.1f', 8)} ({run.intervals} intervals, "
            f"{fmt(low, 'd', 1)}..{fmt(high, 'd', 1)})"
            f"  cpu/frame {fmt(run.cpu_us_per_frame, '.0f', 6)} us"
            f"  peak {fmt(run.hwm_kb and run.hwm_kb / 1024, '.1f', 6)} MiB"
            f"  first frame {fmt(run.first_frame_ms, '.1f', 7)} ms"
            f"  exit {fmt(run.exit_status, 'd', 3)}  digits {run.digits}")
    if run.side == "program":
        if run.agreement is None:
            text += "  caption vs swaps: -"
        else:
            verdict = "ok" if run.agreement <= AGREEMENT else "OFF"
            text += (f"  caption vs swaps: worst {run.agreement * 100:.2f}% over "
                     f"{run.agreement_intervals} intervals ({verdict})")
    if run.error:
        text += f"  [{run.error}]"
    return text


def describe_distribution(run):
    d = run.distribution
    if d is None:
        return f"{run.side:<9} frame times: -"
    p = d.percentiles
    return (f"{run.side:<9} frame time us p50 {p[50]:7.0f} p90 {p[90]:7.0f} p99 {p[99]:7.0f}"
            f" p99.9 {p[99.9]:7.0f} max {d.longest:7.0f}"
            f"  >2x median {d.over_twice_median * 100:5.2f}%"
            f"  1% low {d.low_1pct_fps:7.1f} fps (mean {d.mean_fps:7.1f})")


def distribution_ratios(program, reference):
    """Program over reference for each percentile and the longest frame (above 1: the program's
    frames are longer), and the reference's 1% low over the program's (the same sense)."""
    a, b = program.distribution, reference.distribution
    if a is None or b is None:
        return None
    ratios = {p: a.percentiles[p] / b.percentiles[p] for p in ba.PERCENTILES}
    ratios["max"] = a.longest / b.longest
    ratios["1% low"] = b.low_1pct_fps / a.low_1pct_fps
    return ratios


RATIO_KEYS = list(ba.PERCENTILES) + ["max", "1% low"]


def ratio_label(key):
    return key if isinstance(key, str) else f"p{key:g}"


def distribution_summary(say, sides):
    """Median over rounds (and smallest..largest round) of each side's distribution, then the
    ratios to the sides each is read against; `sides` maps a label to (runs, the labels of the
    sides to read them against); the runs of all sides are in the same round order."""
    say("  frame times, median over rounds (smallest..largest round), us:")
    for label, (runs, _) in sides.items():
        dists = [x.distribution for x in runs]
        cells = [f"p{p:g} {ba.spread_text([d and d.percentiles[p] for d in dists], '.0f')}"
                 for p in ba.PERCENTILES]
        cells.append(f"max {ba.spread_text([d and d.longest for d in dists], '.0f')}")
        cells.append(">2x median " + ba.spread_text(
            [d and d.over_twice_median * 100 for d in dists], '.2f') + "%")
        cells.append("1% low " + ba.spread_text([d and d.low_1pct_fps for d in dists], '.1f')
                     + " fps")
        say(f"    {label:<11} " + "  ".join(cells))
    for label, (runs, againsts) in sides.items():
        for against in againsts:
            per_round = [distribution_ratios(p, q) for p, q in zip(runs, sides[against][0])]
            cells = [f"{ratio_label(k)} " + ba.spread_text([x and x[k] for x in per_round],
                                                           '.3f')
                     for k in RATIO_KEYS]
            say(f"    {label} / {against} (above 1: longer frames) " + "  ".join(cells))


def ratio_or_none(a, b):
    return a / b if a is not None and b else None


def ratio(program, reference):
    if program.fps is None or not reference.fps:
        return None
    return program.fps / reference.fps


def work_ratio(program, reference):
    """Reference CPU per frame over the program's: like the rate ratio, above 1 when the
    program does less work per frame, but hardly moved by other load on the machine."""
    if not program.cpu_us_per_frame or reference.cpu_us_per_frame is None:
        return None
    return reference.cpu_us_per_frame / program.cpu_us_per_frame


def write_report(path, lines):
    """Writes the report's lines to `path`, making its folder when it is missing."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def typical_round(pairs):
    """The round whose program/reference p99 ratio is the median one (the last round when no
    round has one): the round a plot shows."""
    ranked = []
    for index, (runs, _, _) in enumerate(pairs):
        ratios = distribution_ratios(runs["program"], runs["reference"])
        if ratios:
            ranked.append((ratios[99], index))
    if not ranked:
        return len(pairs) - 1
    ranked.sort()
    return ranked[(len(ranked) - 1) // 2][1]


def plot_data(summary, started):
    renderers = {runs["reference"].renderer for _, pairs in summary for runs, _, _ in pairs}
    renderers.discard(None)
    series = []
    for size, pairs in summary:
        index = typical_round(pairs)
        runs = pairs[index][0]
        sides = []
        for side, label in (("reference", "bare Xlib + GLX loop"), ("program", "Tallivox")):
            run = runs[side]
            start = run.launch_ns if run.launch_ns is not None else (run.swaps or [0])[0]
            marks = [("resize", run.resize_ns)] if run.resize_ns is not None else []
            sides.append(plots.side_data(label, run.swaps, start, run.frames, marks))
        resized = any(runs[side].resize_ns is not None for side in runs)
        series.append({"name": size, "sides": sides,
                       "caption": f"window {size}" + (" (the program's resized after it "
                                                      "appeared)" if resized else "")
                                  + f", round {index + 1} of {len(pairs)}"})
    return {
        "title": "Tallivox against a bare loop drawing the same frame",
        "prefix": "",
        "where": f"Linux, Xvfb display {os.environ.get('DISPLAY', '?')}, renderer "
                 f"{', '.join(sorted(renderers)) or 'unknown'}",
        "when": started.strftime("%Y-%m-%d %H:%M UTC"),
        "series": series,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build directory with bench/ targets")
    parser.add_argument("--program", required=True, help="the program's executable")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--out", help="also write the report here")
    args = parser.parse_args()
    tools = Tools(args.build, args.program)

    lines = []

    def say(text=""):
        print(text, flush=True)
        lines.append(text)

    say(f"Tallivox frame-rate benchmark: {args.rounds} rounds of {args.seconds:g} s per run, "
        f"display {os.environ.get('DISPLAY', '?')}")
    say("Rates: the program's from its caption, the reference's from its output; both without "
        "their first interval (mean, and smallest..largest interval).")
    say("CPU per frame: CPU time of all the process's threads over the run, per buffer swap. "
        "First frame: launch to first buffer swap.")
    say(f"Machine: {os.cpu_count()} CPUs, {load_average()} at start.")
    summary = []
    started = datetime.datetime.now(datetime.timezone.utc)
    with tempfile.TemporaryDirectory(prefix="tallivox-bench-") as workdir:
        for size, resize in SERIES:
            say()
            say(f"== window {size}" + (" (program's window resized after it appeared)"
                                        if resize else ""))
            pairs = []
            for round_index in range(1, args.rounds + 1):
                order = ["reference", "program"]
                if round_index % 2 == 0:
                    order.reverse()  # alternate, so slow drift of the machine cancels out
                runs = {}
                for side in order:
                    tag = f"{size}-{round_index}-{side}"
                    runs[side] = run_one(tools, side, size, resize and side == "program",
                                         args.seconds, workdir, tag)
                r = ratio(runs["program"], runs["reference"])
                w = work_ratio(runs["program"], runs["reference"])
                # Both sides' frame times over the same frame numbers, inside both watched
                # intervals (after the resize where there is one).
                frames = ba.common_frames([runs[side].measured for side in runs])
                for side in runs:
                    runs[side].frames = frames
                    runs[side].distribution = ba.distribution_of(runs[side].swaps, frames)
                say(f"round {round_index}: ratio program/reference {fmt(r, '.3f', 6)}"
                    f"  (by CPU per frame {fmt(w, '.3f', 6)})  {load_average()}")
                for side in ("reference", "program"):
                    say("  " + describe(runs[side]))
                span = "-" if frames is None else f"frames {frames[0] + 1}..{frames[1] + 1}"
                say(f"  frame times over the same {span} of both:")
                for side in ("reference", "program"):
                    say("    " + describe_distribution(runs[side]))
                pairs.append((runs, r, w))
            summary.append((size, pairs))

    say()
    say("== medians")
    for size, pairs in summary:
        ref = [runs["reference"] for runs, _, _ in pairs]
        prog = [runs["program"] for runs, _, _ in pairs]
        r = ba.median([x for _, x, _ in pairs])
        w = ba.median([x for _, _, x in pairs])
        verdict = "-" if r is None else ("met" if r >= TARGET_RATIO else "MISSED")
        say(f"window {size}: ratio {fmt(r, '.3f', 6)} (target >= {TARGET_RATIO}: {verdict});"
            f" by CPU per frame {fmt(w, '.3f', 6)}")
        for side, runs in (("reference", ref), ("program", prog)):
            hwm = ba.median([x.hwm_kb for x in runs])
            say(f"  {side:<9} fps {fmt(ba.median([x.fps for x in runs]), '.1f', 8)}"
                f"  cpu/frame {fmt(ba.median([x.cpu_us_per_frame for x in runs]), '.0f', 6)} us"
                f"  peak {fmt(hwm and hwm / 1024, '.1f', 6)} MiB"
                f"  first frame {ba.spread_text([x.first_frame_ms for x in runs], '.1f')} ms")
        first = [ratio_or_none(p.first_frame_ms, q.first_frame_ms) for p, q in zip(prog, ref)]
        say(f"  first frame program/reference {ba.spread_text(first, '.3f')}"
            f" (target <= {FIRST_FRAME_TARGET})")
        distribution_summary(say, {"reference": (ref, []), "program": (prog, ["reference"])})
        worst = [x.agreement for x in prog if x.agreement is not None]
        bad_exit = sum(1 for x in prog if x.exit_status != 0)
        say(f"  program caption vs swaps: worst {fmt(max(worst) * 100 if worst else None, '.2f', 5)}%"
            f" (target <= {AGREEMENT * 100:g}%); runs not ending with status 0: {bad_exit}")

    say(f"Machine {load_average()} at the end. Other load on the machine moves the rates; the "
        "CPU-per-frame ratio is the steadier figure when it is busy.")

    if args.out:
        out_dir = os.path.dirname(os.path.abspath(args.out))
        data = plot_data(summary, started)
        plots.save_data(os.path.join(out_dir, "frame-times.json"), data)
        plots.draw_or_explain(data, out_dir, say)

    if args.out:
        write_report(args.out, lines)


if __name__ == "__main__":
    main()
