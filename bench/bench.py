"""Runs the reference loop and the program (or, with --against-itself, the reference loop twice)
alternately on the current X display and reports, per round and over the rounds: the rates as the
captions show them, CPU time and peak memory, time to the first frame, whether the program's
caption agrees with its swaps, and the frame-time distribution of each side over a steady-state
window (a time-based warm-up dropped, both windows equally long) with the program / reference
ratios, their 95% intervals and a verdict. With --out, also the JSON of every figure, every
round's frame times and the plots. bench/run.sh sets up the display and calls this; it can also be
run by hand on any display with GLX."""

import argparse
import datetime
import gzip
import json
import os
import platform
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
# (key, label, kind) of the two sides: the second is read against the first.
AGAINST_PROGRAM = [("reference", "reference", "reference"), ("program", "program", "program")]
AGAINST_ITSELF = [("reference", "reference", "reference"),
                  ("reference_b", "reference B", "reference")]


class Tools:
    def __init__(self, build, program):
        self.reference = os.path.join(build, "bench", "reference_loop")
        self.probe = os.path.join(build, "bench", "bench_probe")
        self.shim = os.path.join(build, "bench", "libtallivox_bench_trace.so")
        self.program = program
        # The caption the program starts with, as the build writes it from its version.
        with open(os.path.join(build, "tallivox_caption.txt"), encoding="utf-8") as f:
            self.caption = f.read().rstrip("\n")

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
        self.resize_ns = None  # when the resize was asked for
        self.end_ns = None  # when watching the run ended
        self.window = None  # (first, last) swap indices of the steady-state window
        self.frame_us = []  # the frame times of that window
        self.distribution = None
        self.renderer = None
        self.gl_version = None
        self.caption = None  # the program's caption without its rate
        self.dropped = {}  # trace events the shim had no room for, by kind

    def start_ns(self):
        """Where the warm-up begins: the first swap, or the resize after it."""
        first = self.swaps[0] if self.swaps else 0
        return max(first, self.resize_ns or 0)


def process_cpu(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return ba.cpu_seconds(stat.read(), os.sysconf("SC_CLK_TCK"))


def load_average():
    return "load average " + " ".join(f"{x:.2f}" for x in os.getloadavg())


def trace_capacity(seconds):
    """Swaps the shim keeps room for: the run and its start-up at up to 5000 frames a second (the
    shim's default, 65536, below 3 s); more than that shows as dropped events."""
    return max(65536, int((seconds + 10) * 5000))


def find_window(tools, kind, process, timeout=20.0):
    """The window of the launched process; None when none shows up or the process ends."""
    how = ["--pid", str(process.pid)] if kind == "reference" else ["--name", tools.caption]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        found = tools.probe_run("find", *how, "--timeout", "0.5")
        if found.returncode == 0 and found.stdout.strip():
            return found.stdout.strip()
    return None


def run_one(tools, side, size, resize, seconds, workdir, tag, kind=None):
    """One run of `kind` ("reference" or "program"; by default the side's name). A resized
    window starts at its default size and is resized to `size` once it shows."""
    kind = kind or side
    run = Run(side, size)
    trace_path = os.path.join(workdir, f"{tag}.trace")
    env = dict(os.environ, LD_PRELOAD=tools.shim, TALLIVOX_BENCH_TRACE=trace_path,
               TALLIVOX_BENCH_TRACE_CAPACITY=str(trace_capacity(seconds)))
    command = [tools.probe, "launch"]
    if kind == "reference":
        command += [tools.reference] + ([] if resize else [size])
    else:
        command += [tools.program]
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        window = find_window(tools, kind, process)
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
        # Both kinds are watched, so that the watching costs each side the same; the reference's
        # rates come from its output, the program's from its caption.
        watched = tools.probe_run("watch", window, str(seconds), timeout=seconds + 30)
        if kind == "program":
            rates = ba.program_rates(ba.parse_watch(watched.stdout), resize)
        cpu_end, time_end = process_cpu(process.pid), time.monotonic_ns()
        run.end_ns = time_end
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
        if kind == "reference":
            rates, _, _ = ba.reference_output(out)
            if resize:
                rates = rates[1:]  # the interval the resize fell into
            run.renderer = ba.reference_renderer(out)
            run.gl_version = ba.reference_renderer(out, "version")
        run.fps = ba.mean(rates)
        run.intervals = len(rates)
        run.spread = ba.spread(rates)
        if os.path.exists(trace_path):
            with open(trace_path) as f:
                trace = ba.parse_trace(f.read())
            run.first_frame_ms = ba.first_frame_ms(trace)
            run.swaps = trace.swaps
            run.launch_ns = trace.launch_ns if trace.launch_ns is not None else trace.load_ns
            run.dropped = {"swaps": trace.dropped_swaps, "titles": trace.dropped_titles}
            # time.monotonic_ns and the shim read the same clock, CLOCK_MONOTONIC.
            frames = ba.swaps_between(trace.swaps, time_start, time_end)
            if frames > 0:
                run.cpu_us_per_frame = (cpu_end - cpu_start) / frames * 1e6
            if kind == "program":
                pairs = ba.caption_vs_swaps(trace.titles, trace.swaps)
                run.agreement = ba.worst_deviation(pairs)
                run.agreement_intervals = len(pairs)
                series = ba.title_series(trace.titles)
                if series:
                    run.caption = ba.FPS_CAPTION.sub("", series[-1][1])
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
    text = (f"{run.side:<11} fps {fmt(run.fps, '.1f', 8)} ({run.intervals} intervals, "
            f"{fmt(low, 'd', 1)}..{fmt(high, 'd', 1)})"
            f"  cpu/frame {fmt(run.cpu_us_per_frame, '.0f', 6)} us"
            f"  peak {fmt(run.hwm_kb and run.hwm_kb / 1024, '.1f', 6)} MiB"
            f"  first frame {fmt(run.first_frame_ms, '.1f', 7)} ms"
            f"  exit {fmt(run.exit_status, 'd', 3)}  digits {run.digits}")
    if run.agreement is not None:
        verdict = "ok" if run.agreement <= AGREEMENT else "OFF"
        text += (f"  caption vs swaps: worst {run.agreement * 100:.2f}% over "
                 f"{run.agreement_intervals} intervals ({verdict})")
    dropped = {kind: n for kind, n in run.dropped.items() if n}
    if dropped:
        text += "  DROPPED trace events: " + ", ".join(f"{n} {k}" for k, n in dropped.items())
    if run.error:
        text += f"  [{run.error}]"
    return text


def figure(value, spec, width, p=None):
    """A figure, or "-" with the frames its tail would need."""
    if value is None:
        return format(f"-(<{ba.frames_needed(p)})" if p is not None else "-", f">{width}")
    return format(format(value, spec), f">{width}")


def describe_distribution(label, d, width=11):
    if d is None:
        return f"{label:<{width}} frame times: -"
    p = d.percentiles
    return (f"{label:<{width}} {d.frames:6d} frames over {d.span_s:6.3f} s, us: p50 "
            f"{figure(p[50], '.0f', 6)} p90 {figure(p[90], '.0f', 7)} p99 "
            f"{figure(p[99], '.0f', 8, 99)} p99.9 {figure(p[99.9], '.0f', 9, 99.9)}"
            f" max {d.longest:7.0f}  >2x median {d.over_twice_median * 100:5.2f}%"
            f"  1% low {figure(d.low_1pct_fps, '.1f', 9, 99)} fps  mean {d.mean_fps:7.1f} fps")


# The ratios read between two sides (second over first): the mean rate (above 1: the second
# side is faster) and frame-time percentiles (above 1: its frames are longer).
RATIOS = [("mean_fps", ba.mean_rate), ("p50_us", ba.percentile_statistic(50)),
          ("p99_us", ba.percentile_statistic(99))]


def compare_sides(rounds_a, rounds_b):
    """{ratio name: Interval or None} between the frame times of two sides over paired rounds."""
    found = {}
    for name, statistic in RATIOS:
        pairs = [(a, b) for a, b in zip(rounds_a, rounds_b) if a and b]
        if any(statistic(a) is None or statistic(b) is None for a, b in pairs):
            found[name] = None  # a round too small for this figure
            continue
        found[name] = ba.compare([a for a, _ in pairs], [b for _, b in pairs], statistic)
    return found


def ratio_or_none(a, b):
    return a / b if a is not None and b else None


def write_report(path, lines):
    """Writes the report's lines to `path`, making its folder when it is missing."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def median_round(ratios):
    """The index of the round whose ratio is the median one (the lower middle of an even count;
    the last round when none has a ratio)."""
    ranked = sorted((r, i) for i, r in enumerate(ratios) if r is not None)
    return ranked[(len(ranked) - 1) // 2][1] if ranked else len(ratios) - 1


def git_commit():
    """The commit the tree is at, "+changes" when it differs from it; None outside git."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        head = subprocess.run(["git", "-C", here, "rev-parse", "HEAD"], capture_output=True,
                              text=True, timeout=30)
        dirty = subprocess.run(["git", "-C", here, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if head.returncode != 0:
        return None
    return head.stdout.strip() + ("+changes" if dirty.stdout.strip() else "")


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.partition(":")[2].strip()
    except OSError:
        pass
    return platform.processor() or None


def machine_meta():
    """What the figures were taken on, for the JSON's "meta"."""
    return {"commit": git_commit(), "kernel": f"{platform.system()} {platform.release()} "
            f"{platform.version()}", "cpu_model": cpu_model(), "cores": os.cpu_count(),
            "python": platform.python_version()}


def side_record(run, warmup_s):
    """The JSON object of one run of one side."""
    figures = run.distribution.as_dict() if run.distribution else {"frames": 0, "span_s": 0.0}
    figures.update(
        warmup_s=warmup_s, caption_fps=None if run.fps is None else round(run.fps, 1),
        cpu_us_per_frame=None if run.cpu_us_per_frame is None else round(run.cpu_us_per_frame, 1),
        peak_mib=None if run.hwm_kb is None else round(run.hwm_kb / 1024, 2),
        first_frame_ms=None if run.first_frame_ms is None else round(run.first_frame_ms, 2),
        exit_status=run.exit_status, digits=run.digits, dropped=run.dropped, error=run.error)
    if run.agreement is not None:
        figures["caption_vs_swaps_worst"] = round(run.agreement, 5)
    return figures


def timeline(run, warmup_ns):
    """One run's swaps and marks for the stored frame times (microseconds after the launch)."""
    origin = run.launch_ns if run.launch_ns is not None else (run.swaps or [0])[0]
    marks = [] if run.resize_ns is None else [{"label": "resize",
                                               "t_s": (run.resize_ns - origin) / 1e9}]
    start = run.start_ns()
    return {"swaps_us": ba.encode_times(run.swaps, origin), "window": run.window,
            "warmup_s": [(start - origin) / 1e9, (start + warmup_ns - origin) / 1e9],
            "marks": marks}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="build directory with bench/ targets")
    parser.add_argument("--program", required=True, help="the program's executable")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--warmup", type=float, default=ba.WARMUP_S,
                        help="seconds dropped from the start of each run (default %(default)s)")
    parser.add_argument("--against-itself", action="store_true",
                        help="the reference loop against itself (an A/A check)")
    parser.add_argument("--out", help="also write the report here, and beside it the JSON "
                                      "(.json), the frame times (-frame-times.json.gz) and plots")
    args = parser.parse_args()
    if args.seconds <= args.warmup:
        parser.error("--seconds must exceed --warmup")
    tools = Tools(args.build, args.program)
    sides = AGAINST_ITSELF if args.against_itself else AGAINST_PROGRAM
    (key_a, label_a, _), (key_b, label_b, _) = sides
    warmup_ns = round(args.warmup * 1e9)

    lines = []

    def say(text=""):
        print(text, flush=True)
        lines.append(text)

    cores = os.cpu_count() or 1
    loads = [os.getloadavg()[0]]
    load_before = os.getloadavg()
    what = ("the reference loop against itself (A/A: any difference found is the tool's noise)"
            if args.against_itself else "the program against the reference loop (A/B)")
    say(f"Tallivox frame-rate benchmark, {what}: {args.rounds} rounds of {args.seconds:g} s per "
        f"run, display {os.environ.get('DISPLAY', '?')}")
    say("Rates: as each caption shows them (reference: its output), without the first interval "
        "(mean, and smallest..largest interval). CPU per frame: CPU time of all the process's "
        "threads over the run, per swap. First frame: launch to first swap.")
    say(f"Frame times: swap to swap, over a steady-state window of each run: the first "
        f"{args.warmup:g} s after the first swap (after the resize, where there is one) are "
        f"dropped as warm-up, and both sides' windows last as long as the shorter run allows. "
        f"Percentiles interpolate linearly between ranks; a tail figure needs "
        f"{ba.FRAMES_BEYOND} frames beyond it (p99 and the 1% low {ba.frames_needed(99)} frames, "
        f"p99.9 {ba.frames_needed(99.9)}): '-(<N)' marks one the sample cannot carry.")
    say(f"Machine: {cores} CPUs, {load_average()} at start.")
    started = datetime.datetime.now(datetime.timezone.utc)
    renderers, versions, captions = set(), set(), set()
    report = {"meta": {}, "settings": {
        "mode": "A/A" if args.against_itself else "A/B", "rounds": args.rounds,
        "seconds": args.seconds, "warmup_s": args.warmup, "frames_beyond_a_tail":
        ba.FRAMES_BEYOND, "percentile": "linear between the closest ranks of the sorted frame "
        "times ((n-1)p/100)", "ratios": f"{key_b} / {key_a}: mean_fps above 1 is faster, "
        "frame-time percentiles above 1 are longer frames", "interval": "95%: Student's t over "
        "the rounds' log ratios (two or more rounds), else a block bootstrap of the frames "
        f"(seed {ba.BOOTSTRAP_SEED})"}, "sizes": {}}
    stored = {"title": ("the bare loop against itself" if args.against_itself else
                        "Tallivox against a bare loop drawing the same frame"),
              "prefix": "against-itself-" if args.against_itself else "", "series": []}
    with tempfile.TemporaryDirectory(prefix="tallivox-bench-") as workdir:
        for size, resize in SERIES:
            say()
            resized_side = label_b if resize else None
            say(f"== window {size}" + (f" ({resized_side}'s window resized to it after it "
                                        "appeared)" if resize else ""))
            rounds = []
            round_loads = []  # the one-minute load average at the end of each round
            for round_index in range(1, args.rounds + 1):
                order = [key_a, key_b]
                if round_index % 2 == 0:
                    order.reverse()  # alternate, so slow drift of the machine cancels out
                runs = {}
                for key in order:
                    _, label, kind = next(s for s in sides if s[0] == key)
                    tag = f"{size}-{round_index}-{key}"
                    runs[key] = run_one(tools, label, size, resize and key == key_b,
                                        args.seconds, workdir, tag, kind)
                    loads.append(os.getloadavg()[0])
                a, b = runs[key_a], runs[key_b]
                length, windows = ba.steady_windows(
                    [(r.swaps, r.start_ns(), r.end_ns or 0) for r in (a, b)], warmup_ns)
                for r, window in zip((a, b), windows):
                    r.window = window
                    r.frame_us = ba.window_times_us(r.swaps, window)
                    r.distribution = ba.distribution_of(r.frame_us)
                    renderers.add(r.renderer)
                    versions.add(r.gl_version)
                    captions.add(r.caption)
                rate = ratio_or_none(b.distribution and b.distribution.mean_fps,
                                     a.distribution and a.distribution.mean_fps)
                say(f"round {round_index}: {label_b}/{label_a} mean rate over the steady windows "
                    f"{fmt(rate, '.3f', 6)}, by the captions "
                    f"{fmt(ratio_or_none(b.fps, a.fps), '.3f', 6)}, by CPU per frame "
                    f"{fmt(ratio_or_none(a.cpu_us_per_frame, b.cpu_us_per_frame), '.3f', 6)}"
                    f"  {load_average()}")
                for r in (a, b):
                    say("  " + describe(r))
                say(f"  steady windows ({args.warmup:g} s warm-up dropped, then "
                    f"{fmt(length and length / 1e9, '.3f', 1)} s of each):")
                for r in (a, b):
                    say("    " + describe_distribution(r.side, r.distribution))
                round_loads.append(round(os.getloadavg()[0], 2))
                rounds.append((runs, rate))
            report["sizes"][size], series = summarise(say, size, rounds, sides, args, loads,
                                                      cores, warmup_ns)
            for record, load in zip(report["sizes"][size]["rounds"], round_loads):
                record["load_1min"] = load
            stored["series"].append(series)

    load_after = os.getloadavg()
    loads.append(load_after[0])
    is_loaded = ba.loaded(loads, cores)
    say()
    say(f"Machine {load_average()} at the end; the highest one-minute load average read during "
        f"the run: {max(loads):.2f} on {cores} CPUs" +
        (" (above the CPUs: every verdict is inconclusive)." if is_loaded else "."))
    renderers.discard(None)
    versions.discard(None)
    captions.discard(None)
    report["meta"] = dict(machine_meta(), renderer=", ".join(sorted(renderers)) or None,
                          gl_version=", ".join(sorted(versions)) or None,
                          program_caption=", ".join(sorted(captions)) or None,
                          load_before=list(load_before), load_after=list(load_after),
                          load_max_1min=max(loads), loaded=is_loaded,
                          date=started.strftime("%Y-%m-%dT%H:%M:%SZ"),
                          display=os.environ.get("DISPLAY"))
    say("Verdicts: " + "; ".join(f"{size} {entry['verdict']}"
                                 for size, entry in report["sizes"].items()))

    if args.out:
        base = os.path.splitext(os.path.abspath(args.out))[0]
        out_dir = os.path.dirname(base)
        stored["where"] = (f"Linux, Xvfb, renderer {report['meta']['renderer'] or 'unknown'}; "
                           f"commit {(report['meta']['commit'] or '?')[:12]}")
        stored["when"] = (f"{started.strftime('%Y-%m-%d %H:%M UTC')}, load average up to "
                          f"{max(loads):.2f} on {cores} CPUs" +
                          (" (taken under load)" if is_loaded else ""))
        times_path = base + "-frame-times.json.gz"
        report["frame_times"] = os.path.basename(times_path)
        os.makedirs(out_dir, exist_ok=True)
        with gzip.open(times_path, "wt") as f:
            json.dump(stored, f)
        with open(base + ".json", "w") as f:
            json.dump(report, f, indent=1)
            f.write("\n")
        plots.draw_or_explain(stored, out_dir, say)
        write_report(args.out, lines)


def summarise(say, size, rounds, sides, args, loads, cores, warmup_ns):
    """The figures of one window size over its rounds: pooled distributions, the ratios with
    their intervals, the verdicts; returns (its JSON entry, its stored frame times)."""
    (key_a, label_a, _), (key_b, label_b, _) = sides
    is_loaded = ba.loaded(loads, cores)
    say(f"-- window {size} over {len(rounds)} rounds")
    pooled = {}
    for key, label, _ in sides:
        runs = [r[key] for r, _ in rounds]
        times = [t for run in runs for t in run.frame_us]
        pooled[key] = ba.distribution_of(times)
        say("  " + describe_distribution(f"{label} (pooled)", pooled[key], 22))
        hwm = ba.median([x.hwm_kb for x in runs])
        say(f"  {label:<11} caption fps {ba.spread_text([x.fps for x in runs], '.1f')}"
            f"  cpu/frame {ba.spread_text([x.cpu_us_per_frame for x in runs], '.0f')} us"
            f"  peak {fmt(hwm and hwm / 1024, '.1f', 1)} MiB"
            f"  first frame {ba.spread_text([x.first_frame_ms for x in runs], '.1f')} ms"
            "  (median (smallest..largest round))")
    found = compare_sides([r[key_a].frame_us for r, _ in rounds],
                          [r[key_b].frame_us for r, _ in rounds])
    first = ba.interval_over_rounds([ratio_or_none(r[key_b].first_frame_ms,
                                                   r[key_a].first_frame_ms) for r, _ in rounds])
    say(f"  {label_b} / {label_a}, estimate [95% interval]:")
    for name, interval in found.items():
        sense = "above 1: faster" if name == "mean_fps" else "above 1: longer frames"
        text = interval.text() if interval else "- (too few rounds or frames)"
        say(f"    {name:<15} {text}  ({sense})")
    say(f"    {'first_frame_ms':<15} {first.text() if first else '-'}")
    rate = found["mean_fps"]
    if args.against_itself:
        verdict = ba.same_verdict(rate, 1 - TARGET_RATIO, is_loaded)
        verdicts = {"same rate": verdict}
        say(f"  verdict: {verdict} (\"no difference\" needs the rate ratio's interval to hold 1 "
            f"and lie within {TARGET_RATIO}..{1 / TARGET_RATIO:.4f}: narrow enough to see the "
            "frame-rate goal's 2%)")
    else:
        verdict = ba.goal_verdict(rate, TARGET_RATIO, True, is_loaded)
        first_verdict = ba.goal_verdict(first, FIRST_FRAME_TARGET, False, is_loaded)
        verdicts = {"frame rate": verdict, "first frame": first_verdict}
        say(f"  verdict: frame rate (goal: ratio >= {TARGET_RATIO}) {verdict}; first frame "
            f"(goal: ratio <= {FIRST_FRAME_TARGET}) {first_verdict}")
        worst = [r[key_b].agreement for r, _ in rounds if r[key_b].agreement is not None]
        bad_exit = sum(1 for r, _ in rounds if r[key_b].exit_status != 0)
        worst_text = fmt(max(worst) * 100 if worst else None, '.2f', 1)
        say(f"  program caption vs swaps: worst {worst_text}%"
            f" (target <= {AGREEMENT * 100:g}%); runs not ending with status 0: {bad_exit}")
    dropped = sum(n for r, _ in rounds for run in r.values() for n in run.dropped.values())
    say(f"  trace events dropped (the shim had no room for them): {dropped}")
    if is_loaded:
        say(f"  (inconclusive: the load average exceeded the {cores} CPUs during the run)")

    plotted = median_round([rate for _, rate in rounds])
    entry = {
        "rounds": [{"round": i + 1, "order": list(runs), "sides": {
            key: side_record(runs[key], args.warmup) for key, _, _ in sides}}
            for i, (runs, _) in enumerate(rounds)],
        "pooled": {key: pooled[key].as_dict() if pooled[key] else None for key, _, _ in sides},
        "ratios": {name: interval.as_dict() if interval else None
                   for name, interval in found.items()},
        "first_frame_ratio": first.as_dict() if first else None,
        "verdict": verdict, "verdicts": verdicts, "plotted_round": plotted + 1}
    resized = label_b if any(r[key_b].resize_ns for r, _ in rounds) else None
    series = {
        "name": size, "labels": {key: label for key, label, _ in sides},
        "caption": f"window {size}" + (f" ({resized}'s resized to it after it appeared)"
                                       if resized else ""),
        "plotted_round": plotted,
        "why": f"round {plotted + 1} of {len(rounds)}: the one whose mean-rate ratio is the "
               "median",
        "rounds": [{key: dict(timeline(runs[key], warmup_ns),
                              figures=entry["rounds"][i]["sides"][key]) for key, _, _ in sides}
                   for i, (runs, _) in enumerate(rounds)],
        "pooled": entry["pooled"]}
    return entry, series


if __name__ == "__main__":
    main()
