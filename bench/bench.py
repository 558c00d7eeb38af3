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
import glob
import gzip
import json
import math
import os
import platform
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_analysis as ba  # noqa: E402
import plots  # noqa: E402

TARGET_RATIO = 0.98
ROUNDS = 6  # three pairs of rounds: A-B, B-A, ...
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
        self.wait_ns = None  # CPU wait of its threads and the X server's while watched
        self.watched_ns = None  # how long it was watched
        self.pressure_us = None  # the whole machine's CPU pressure ("some") meanwhile
        self.halves = None  # steady window: second half's rate over the first's
        self.unsteady = None  # whether the halves differ by more than the A/A noise

    def start_ns(self):
        """Where the warm-up begins: the first swap, or the resize after it."""
        first = self.swaps[0] if self.swaps else 0
        return max(first, self.resize_ns or 0)


def process_cpu(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return ba.cpu_seconds(stat.read(), os.sysconf("SC_CLK_TCK"))


def task_waits(pid):
    """{task id: run-queue wait ns} of every thread of a process now; {} once it is gone."""
    waits = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return waits
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                wait = ba.schedstat_wait_ns(f.read())
        except OSError:
            continue  # the thread ended meanwhile
        if wait is not None:
            waits[(pid, task)] = wait
    return waits


def cpu_pressure_us():
    try:
        with open("/proc/pressure/cpu") as f:
            return ba.pressure_total_us(f.read())
    except OSError:
        return None


def x_server_pid():
    """The X server's process when scripts/with_xvfb.sh started it (it says which), else None."""
    text = os.environ.get("TALLIVOX_XSERVER_PID", "")
    return int(text) if text.isdigit() else None


class WaitWatch:
    """The CPU wait of a process's threads, and of its display server's, between start() and
    stop(). `servers`: the server processes to watch; by default the X server."""

    def __init__(self, pid, servers=None):
        if servers is None:
            servers = [x_server_pid()] if x_server_pid() else []
        self.pids = [pid] + list(servers)

    def read(self):
        waits = {}
        for pid in self.pids:
            waits.update(task_waits(pid))
        return waits

    def start(self):
        self.before, self.pressure = self.read(), cpu_pressure_us()

    def stop(self, run):
        after = self.read()
        run.wait_ns = ba.waits_grown(self.before, after) if after else None
        pressure = cpu_pressure_us()
        if pressure is not None and self.pressure is not None:
            run.pressure_us = pressure - self.pressure


def load_average():
    return "load average " + " ".join(f"{x:.2f}" for x in os.getloadavg())


def trace_capacity(seconds):
    """Swaps the shim keeps room for: the run and its start-up at up to 5000 frames a second (the
    shim's default, 65536, below 3 s); more than that shows as dropped events."""
    return max(65536, int((seconds + 10) * 5000))


def trace_env(tools, trace_path, seconds):
    """The environment of a measured run: the trace shim preloaded, recording to `trace_path`."""
    return dict(os.environ, LD_PRELOAD=tools.shim, TALLIVOX_BENCH_TRACE=trace_path,
                TALLIVOX_BENCH_TRACE_CAPACITY=str(trace_capacity(seconds)))


def peak_kb(pid):
    """The process's peak resident memory (VmHWM) so far."""
    with open(f"/proc/{pid}/status") as status:
        return ba.vm_hwm_kb(status.read())


def ended(process, run, tag, why):
    """The output of a process asked to end, with its status in the run and its errors passed on
    (marked with `tag`); None, with `why` as the run's error, when it does not end in 20 s."""
    try:
        out, err = process.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        run.error = why
        return None
    run.exit_status = process.returncode
    if err.strip():
        sys.stderr.write(f"[{tag}] {err}")
    return out


def reference_rates(run, out):
    """The rates the reference loop printed; its renderer and GL version go into the run."""
    rates, _, _ = ba.reference_output(out)
    run.renderer = ba.reference_renderer(out)
    run.gl_version = ba.reference_renderer(out, "version")
    return rates


def take_rates(run, rates):
    """The run's caption rates: their mean, count and spread."""
    run.fps = ba.mean(rates)
    run.intervals = len(rates)
    run.spread = ba.spread(rates)


def take_trace(run, trace, kind, cpu_s, watched):
    """The run's figures from its trace: the first frame, every swap, the dropped events, the CPU
    time per frame over the `watched` (start, end) span it used `cpu_s` in, and for the program
    its caption against its swaps."""
    run.first_frame_ms = ba.first_frame_ms(trace)
    run.swaps = trace.swaps
    run.launch_ns = trace.launch_ns if trace.launch_ns is not None else trace.load_ns
    run.dropped = {"swaps": trace.dropped_swaps, "titles": trace.dropped_titles}
    # time.monotonic_ns and the shim read the same clock, CLOCK_MONOTONIC.
    frames = ba.swaps_between(trace.swaps, *watched)
    if frames > 0:
        run.cpu_us_per_frame = cpu_s / frames * 1e6
    if kind == "program":
        pairs = ba.caption_vs_swaps(trace.titles, trace.swaps)
        run.agreement = ba.worst_deviation(pairs)
        run.agreement_intervals = len(pairs)
        series = ba.title_series(trace.titles)
        if series:
            run.caption = ba.FPS_CAPTION.sub("", series[-1][1])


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
    env = trace_env(tools, trace_path, seconds)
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
        waits = WaitWatch(process.pid)
        waits.start()
        cpu_start, time_start = process_cpu(process.pid), time.monotonic_ns()
        # Both kinds are watched, so that the watching costs each side the same; the reference's
        # rates come from its output, the program's from its caption.
        watched = tools.probe_run("watch", window, str(seconds), timeout=seconds + 30)
        if kind == "program":
            rates = ba.program_rates(ba.parse_watch(watched.stdout), resize)
        cpu_end, time_end = process_cpu(process.pid), time.monotonic_ns()
        waits.stop(run)
        run.end_ns, run.watched_ns = time_end, time_end - time_start
        number = tools.probe_run("read-number", window)
        run.digits = "ok" if number.returncode == 0 else "unreadable"
        run.hwm_kb = peak_kb(process.pid)
        tools.probe_run("close", window)
        out = ended(process, run, tag, "did not end on the close request")
        if out is None:
            return run
        if kind == "reference":
            rates = reference_rates(run, out)
            if resize:
                rates = rates[1:]  # the interval the resize fell into
        take_rates(run, rates)
        if os.path.exists(trace_path):
            with open(trace_path) as f:
                trace = ba.parse_trace(f.read())
            take_trace(run, trace, kind, cpu_end - cpu_start, (time_start, time_end))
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
    if run.wait_ns is not None and run.watched_ns:
        text += f"  cpu wait {run.wait_ns / 1e6:.0f} ms ({run.wait_ns / run.watched_ns:.1%})"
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


def package_version(name):
    """The installed version of a Debian package, or None."""
    try:
        found = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                               capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return (found.stdout.strip() or None) if found.returncode == 0 else None


def build_facts(build):
    """The build type and compiler of a CMake build directory, from its cache and the compiler
    file CMake writes: {"build_type", "compiler"} (None where unknown)."""
    facts = {"build_type": None, "compiler": None}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    facts["build_type"] = line.partition("=")[2].strip() or None
    except OSError:
        return facts
    found = sorted(glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")))
    if found:
        with open(found[-1]) as f:
            text = f.read()
        ident = re.search(r'set\(CMAKE_CXX_COMPILER_ID "([^"]*)"\)', text)
        version = re.search(r'set\(CMAKE_CXX_COMPILER_VERSION "([^"]*)"\)', text)
        if ident:
            facts["compiler"] = ident.group(1) + (f" {version.group(1)}" if version else "")
    return facts


def machine_meta(build=None):
    """What the figures were taken on, for the JSON's "meta": the machine, the build, the X
    server's and Mesa's versions and how many threads the renderer may use."""
    meta = {"commit": git_commit(), "kernel": f"{platform.system()} {platform.release()} "
            f"{platform.version()}", "cpu_model": cpu_model(), "cores": os.cpu_count(),
            "python": platform.python_version(), "x_server": package_version("xvfb"),
            "mesa": package_version("libgl1-mesa-dri"),
            "renderer_threads": os.environ.get("LP_NUM_THREADS") or
            "LP_NUM_THREADS unset: llvmpipe's default, one thread per CPU"}
    if build:
        meta.update(build_facts(build))
    return meta


def side_record(run, warmup_s):
    """The JSON object of one run of one side."""
    figures = run.distribution.as_dict() if run.distribution else {"frames": 0, "span_s": 0.0}
    figures.update(
        warmup_s=warmup_s, caption_fps=None if run.fps is None else round(run.fps, 1),
        cpu_us_per_frame=None if run.cpu_us_per_frame is None else round(run.cpu_us_per_frame, 1),
        peak_mib=None if run.hwm_kb is None else round(run.hwm_kb / 1024, 2),
        first_frame_ms=None if run.first_frame_ms is None else round(run.first_frame_ms, 2),
        exit_status=run.exit_status, digits=run.digits, dropped=run.dropped, error=run.error,
        cpu_wait_ms=None if run.wait_ns is None else round(run.wait_ns / 1e6, 1),
        watched_s=None if run.watched_ns is None else round(run.watched_ns / 1e9, 3),
        cpu_pressure_ms=None if run.pressure_us is None else round(run.pressure_us / 1e3, 1),
        halves_ratio=None if run.halves is None else round(run.halves, 4), unsteady=run.unsteady)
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



def order_of(keys, round_index):
    """The order of round `round_index` (from 1): A-B in odd rounds, B-A in even ones, so that each
    pair of rounds puts each side first once and a steady drift of the machine cancels."""
    return list(keys) if round_index % 2 == 1 else list(reversed(keys))


def add_run_options(parser, rounds_are):
    """The options the X11 and Wayland runs share: the build, the program, the rounds (each
    `rounds_are`), the seconds per run and the warm-up dropped."""
    parser.add_argument("--build", required=True, help="build directory with bench/ targets")
    parser.add_argument("--program", required=True, help="the program's executable")
    parser.add_argument("--rounds", type=int, default=ROUNDS,
                        help=f"{rounds_are}, in pairs A-B, B-A (default %(default)s)")
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--warmup", type=float, default=ba.WARMUP_S,
                        help="seconds dropped from the start of each run (default %(default)s)")


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    add_run_options(parser, "rounds per window size")
    parser.add_argument("--against-itself", action="store_true",
                        help="the reference loop against itself (an A/A check)")
    parser.add_argument("--noise", help="an A/A run's JSON (against-itself.json): its rounds give "
                                        "the noise a steady window's halves are judged by")
    parser.add_argument("--out", help="also write the report here, and beside it the JSON "
                                      "(.json), the frame times (-frame-times.json.gz) and plots")
    args = parser.parse_args(argv)
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if args.seconds <= args.warmup:
        parser.error("--seconds must exceed --warmup")
    return args


class Round:
    """One round of one window size: a run of each side, in `order`."""

    def __init__(self, index, order, runs):
        self.index, self.order, self.runs = index, order, runs
        self.rate = None  # the second side's mean rate over the first's, steady windows
        self.length_ns = None  # how long each steady window lasts

    def wait_share(self):
        """The CPU waits of both runs over the time they were watched; None without readings."""
        runs = list(self.runs.values())
        if any(r.wait_ns is None or not r.watched_ns for r in runs):
            return None
        return sum(r.wait_ns for r in runs) / sum(r.watched_ns for r in runs)

    def contended(self):
        return bool(self.wait_share() is not None and self.wait_share() > ba.CONTENTION_SHARE)

    def record(self, sides, warmup_s):
        share = self.wait_share()
        return {"round": self.index, "order": list(self.order),
                "cpu_wait_share": None if share is None else round(share, 4),
                "contended": self.contended(),
                "sides": {key: side_record(self.runs[key], warmup_s) for key, _, _ in sides}}


def settle(rnd, sides, warmup_ns):
    """The round's steady windows, their distributions and halves, and its rate ratio."""
    (key_a, _, _), (key_b, _, _) = sides
    a, b = rnd.runs[key_a], rnd.runs[key_b]
    rnd.length_ns, windows = ba.steady_windows(
        [(r.swaps, r.start_ns(), r.end_ns or 0) for r in (a, b)], warmup_ns)
    for r, window in zip((a, b), windows):
        r.window = window
        r.frame_us = ba.window_times_us(r.swaps, window)
        r.distribution = ba.distribution_of(r.frame_us)
        r.halves = ba.halves_ratio(r.frame_us)
    rnd.rate = ratio_or_none(b.distribution and b.distribution.mean_fps,
                             a.distribution and a.distribution.mean_fps)


def measure_round(tools, sides, size, resize, index, args, workdir):
    """Runs both sides once in the round's order; the second side's window is the one resized
    (the program's, or in the A/A run the second reference loop's, launched at its default size
    like the program)."""
    keys = [key for key, _, _ in sides]

    def run_side(key):
        _, label, kind = next(s for s in sides if s[0] == key)
        return run_one(tools, label, size, resize and key == keys[1], args.seconds, workdir,
                       f"{size}-{index}-{key}", kind)
    return play_round(index, sides, run_side)


def play_round(index, sides, run_side):
    """Round `index`: `run_side(key)` for each side, in the round's order."""
    order = order_of([key for key, _, _ in sides], index)
    return Round(index, order, {key: run_side(key) for key in order})


def say_round(say, rnd, sides, warmup):
    (key_a, label_a, _), (key_b, label_b, _) = sides
    a, b = rnd.runs[key_a], rnd.runs[key_b]
    share = rnd.wait_share()
    say(f"round {rnd.index} ({' then '.join(rnd.order)}): {label_b}/{label_a} mean rate over the "
        f"steady windows {fmt(rnd.rate, '.3f', 6)}, by the captions "
        f"{fmt(ratio_or_none(b.fps, a.fps), '.3f', 6)}, by CPU per frame "
        f"{fmt(ratio_or_none(a.cpu_us_per_frame, b.cpu_us_per_frame), '.3f', 6)}; CPU wait "
        f"{fmt(share and share * 100, '.1f', 1)}% of the span"
        + (" (CONTENDED)" if rnd.contended() else "") + f"  {load_average()}")
    for r in (a, b):
        say("  " + describe(r))
    say(f"  steady windows ({warmup:g} s warm-up dropped, then "
        f"{fmt(rnd.length_ns and rnd.length_ns / 1e9, '.3f', 1)} s of each):")
    for r in (a, b):
        say("    " + describe_distribution(r.side, r.distribution) +
            f"  halves {fmt(r.halves, '.3f', 1)}")


def measure(tools, sides, args, say):
    """Every round of every window size: ({size: [Round]}, the load averages read)."""
    measured, loads = {}, [os.getloadavg()[0]]
    warmup_ns = round(args.warmup * 1e9)
    with tempfile.TemporaryDirectory(prefix="tallivox-bench-") as workdir:
        for size, resize in SERIES:
            say()
            say(f"== window {size}" + (f" ({sides[1][1]}'s window resized to it after it "
                                        "appeared)" if resize else ""))
            measured[size] = []
            for index in range(1, args.rounds + 1):
                rnd = measure_round(tools, sides, size, resize, index, args, workdir)
                loads.append(os.getloadavg()[0])
                settle(rnd, sides, warmup_ns)
                say_round(say, rnd, sides, args.warmup)
                measured[size].append(rnd)
    return measured, loads


def noise_of(report, size):
    """The A/A noise of one window size from an A/A report's JSON; None when it has none."""
    entry = (report or {}).get("sizes", {}).get(size) or {}
    rate = (entry.get("ratios") or {}).get("mean_fps") or {}
    return ba.steady_noise(rate.get("rounds") or [])


def steady_noise(args, measured):
    """({size: the A/A noise or None}, where it comes from): the run's own rounds when it is the
    A/A run, else the A/A JSON given with --noise."""
    if args.against_itself:
        return ({size: ba.steady_noise([r.rate for r in rounds if r.rate])
                 for size, rounds in measured.items()}, "this run's rounds")
    if not args.noise:
        return {size: None for size in measured}, None
    try:
        with open(args.noise) as f:
            report = json.load(f)
    except (OSError, ValueError):
        return {size: None for size in measured}, None
    return {size: noise_of(report, size) for size in measured}, os.path.basename(args.noise)


def summarise(say, size, rounds, sides, args, doubts, noise):
    """The figures of one window size over its rounds: pooled distributions, the ratios with
    their intervals, the verdicts (inconclusive for every size alike when the run is doubted),
    the steady-state check; returns (its JSON entry, its stored frame times)."""
    (key_a, label_a, _), (key_b, label_b, _) = sides
    say(f"-- window {size} over {len(rounds)} rounds")
    pooled = {}
    for key, label, _ in sides:
        runs = [r.runs[key] for r in rounds]
        pooled[key] = ba.distribution_of([t for run in runs for t in run.frame_us])
        say("  " + describe_distribution(f"{label} (pooled)", pooled[key], 22))
        hwm = ba.median([x.hwm_kb for x in runs])
        say(f"  {label:<11} caption fps {ba.spread_text([x.fps for x in runs], '.1f')}"
            f"  cpu/frame {ba.spread_text([x.cpu_us_per_frame for x in runs], '.0f')} us"
            f"  peak {fmt(hwm and hwm / 1024, '.1f', 1)} MiB"
            f"  first frame {ba.spread_text([x.first_frame_ms for x in runs], '.1f')} ms"
            "  (median (smallest..largest round))")
    found = compare_sides([r.runs[key_a].frame_us for r in rounds],
                          [r.runs[key_b].frame_us for r in rounds])
    first = ba.interval_over_rounds([ratio_or_none(r.runs[key_b].first_frame_ms,
                                                   r.runs[key_a].first_frame_ms) for r in rounds])
    say(f"  {label_b} / {label_a}, estimate [95% interval]:")
    for name, interval in found.items():
        sense = "above 1: faster" if name == "mean_fps" else "above 1: longer frames"
        text = interval.text() if interval else "- (too few rounds or frames)"
        say(f"    {name:<15} {text}  ({sense})")
    say(f"    {'first_frame_ms':<15} {first.text() if first else '-'}")
    rate = found["mean_fps"]
    doubted = bool(doubts)
    if args.against_itself:
        verdict = ba.same_verdict(rate, 1 - TARGET_RATIO, doubted)
        verdicts = {"same rate": verdict}
        say(f"  verdict: {verdict} (\"no difference\" needs the rate ratio's interval over rounds "
            f"to hold 1 and lie within {TARGET_RATIO}..{1 / TARGET_RATIO:.4f}: narrow enough to "
            "see the frame-rate goal's 2%)")
    else:
        verdict = ba.goal_verdict(rate, TARGET_RATIO, True, doubted)
        first_verdict = ba.goal_verdict(first, FIRST_FRAME_TARGET, False, doubted)
        verdicts = {"frame rate": verdict, "first frame": first_verdict}
        say(f"  verdict: frame rate (goal: ratio >= {TARGET_RATIO}) {verdict}; first frame "
            f"(goal: ratio <= {FIRST_FRAME_TARGET}) {first_verdict}")
        worst = [r.runs[key_b].agreement for r in rounds if r.runs[key_b].agreement is not None]
        bad_exit = sum(1 for r in rounds if r.runs[key_b].exit_status != 0)
        worst_text = fmt(max(worst) * 100 if worst else None, '.2f', 1)
        say(f"  program caption vs swaps: worst {worst_text}%"
            f" (target <= {AGREEMENT * 100:g}%); runs not ending with status 0: {bad_exit}")
    for reason in doubts:
        say(f"  inconclusive: {reason}")
    unsteady = 0
    for r in rounds:
        for run in r.runs.values():
            run.unsteady = ba.unsteady(run.halves, noise)
            unsteady += bool(run.unsteady)
    say(f"  steady state: {unsteady} window(s) whose halves differ by more than the A/A noise"
        + (f" ({math.exp(noise):.3f}x)" if noise is not None else
           " (no A/A noise to judge by: not checked)"))
    dropped = sum(n for r in rounds for run in r.runs.values() for n in run.dropped.values())
    say(f"  trace events dropped (the shim had no room for them): {dropped}")

    plotted = median_round([r.rate for r in rounds]) + 1
    entry = {
        "rounds": [r.record(sides, args.warmup) for r in rounds],
        "pooled": {key: pooled[key].as_dict() if pooled[key] else None for key, _, _ in sides},
        "ratios": {name: interval.as_dict() if interval else None
                   for name, interval in found.items()},
        "first_frame_ratio": first.as_dict() if first else None,
        "verdict": verdict, "verdicts": verdicts, "inconclusive_because": list(doubts),
        "steady_noise": noise, "unsteady_windows": unsteady, "plotted_round": plotted}
    resized = label_b if any(r.runs[key_b].resize_ns for r in rounds) else None
    warmup_ns = round(args.warmup * 1e9)
    series = {
        "name": size, "labels": {key: label for key, label, _ in sides},
        "caption": f"window {size}" + (f" ({resized}'s resized to it after it appeared)"
                                       if resized else ""),
        "plotted_round": plotted,
        "why": f"round {plotted} of {len(rounds)}: the one whose mean-rate ratio is the median",
        "rounds": [{key: dict(timeline(r.runs[key], warmup_ns),
                              figures=entry["rounds"][i]["sides"][key]) for key, _, _ in sides}
                   for i, r in enumerate(rounds)],
        "pooled": entry["pooled"]}
    return entry, series


def header(say, args):
    what = ("the reference loop against itself (A/A: any difference found is the tool's noise)"
            if args.against_itself else "the program against the reference loop (A/B)")
    say(f"Tallivox frame-rate benchmark, {what}: {args.rounds} rounds of {args.seconds:g} s per "
        f"run, display {os.environ.get('DISPLAY', '?')}")
    if args.rounds % 2:
        say(f"  (an odd count of rounds: the first side starts {args.rounds // 2 + 1} of "
            f"{args.rounds}, so a drift of the machine does not cancel)")
    say("Rates: as each caption shows them (reference: its output), without the first interval "
        "(mean, and smallest..largest interval). CPU per frame: CPU time of all the process's "
        "threads over the run, per swap. First frame: launch to first swap. CPU wait: the time "
        "the run's threads and the X server's were ready but waited for a CPU (the kernel's "
        f"schedstat), over the time watched; a round above {ba.CONTENTION_SHARE:.0%} is "
        "contended, and then no verdict is given.")
    say(f"Frame times: swap to swap, over a steady-state window of each run: the first "
        f"{args.warmup:g} s after the first swap (after the resize, where there is one) are "
        f"dropped as warm-up, and both sides' windows last as long as the shorter run allows; "
        f"'halves': the window's second half's rate over its first's. "
        f"Percentiles interpolate linearly between ranks; a tail figure needs "
        f"{ba.FRAMES_BEYOND} frames beyond it (p99 and the 1% low {ba.frames_needed(99)} frames, "
        f"p99.9 {ba.frames_needed(99.9)}): '-(<N)' marks one the sample cannot carry.")
    say(f"Machine: {os.cpu_count() or 1} CPUs, {load_average()} at start.")


def settings(args, key_a, key_b):
    return {
        "mode": "A/A" if args.against_itself else "A/B", "rounds": args.rounds,
        "order": "A-B in odd rounds, B-A in even ones", "balanced": args.rounds % 2 == 0,
        "seconds": args.seconds, "warmup_s": args.warmup,
        "frames_beyond_a_tail": ba.FRAMES_BEYOND,
        "percentile": "linear between the closest ranks of the sorted frame times ((n-1)p/100)",
        "ratios": f"{key_b} / {key_a}: mean_fps above 1 is faster, frame-time percentiles "
                  "above 1 are longer frames",
        "interval": "95%: Student's t over the rounds' log ratios; one round: a block bootstrap "
                    f"of its frames (seed {ba.BOOTSTRAP_SEED}), which gives no verdict",
        "contention": f"a round whose CPU wait exceeds {ba.CONTENTION_SHARE} of its span",
        "steady_state": "a window whose halves' rate ratio differs from 1 by more than the A/A "
                        "noise (the largest per-round rate ratio of an A/A run, as a log)"}


def write_outputs(args, report, stored, started, say, lines):
    base = os.path.splitext(os.path.abspath(args.out))[0]
    meta = report["meta"]
    stored["where"] = (f"Linux, Xvfb, renderer {meta['renderer'] or 'unknown'}; "
                       f"commit {(meta['commit'] or '?')[:12]}")
    stored["when"] = (f"{started.strftime('%Y-%m-%d %H:%M UTC')}, load average up to "
                      f"{meta['load_max_1min']:.2f} on {meta['cores']} CPUs" +
                      (" (taken under load)" if meta["loaded"] else ""))
    report["frame_times"] = os.path.basename(base + "-frame-times.json.gz")
    save(args.out, report, stored, say, lines)


def save(out, report, stored, say, lines):
    """Beside the report's path `out`: the JSON (.json), the frame times (-frame-times.json.gz)
    and the plots; then the report itself."""
    base = os.path.splitext(os.path.abspath(out))[0]
    out_dir = os.path.dirname(base)
    os.makedirs(out_dir, exist_ok=True)
    with gzip.open(base + "-frame-times.json.gz", "wt") as f:
        json.dump(stored, f)
    with open(base + ".json", "w") as f:
        json.dump(report, f, indent=1)
        f.write("\n")
    plots.draw_or_explain(stored, out_dir, say)
    write_report(out, lines)


def judge_run(say, rounds, measured, loads):
    """The whole run's doubts, from its load averages `loads` (the last read at its end), its
    contended rounds and its round count; says them. Returns (cores, loaded, contended rounds,
    doubts)."""
    cores = os.cpu_count() or 1
    is_loaded = ba.loaded(loads, cores)
    contended = sum(1 for rnds in measured.values() for r in rnds if r.contended())
    doubts = ba.doubts(rounds, is_loaded, contended)
    say()
    say(f"Machine {load_average()} at the end; the highest one-minute load average read: "
        f"{max(loads):.2f} on {cores} CPUs; contended rounds: {contended}")
    return cores, is_loaded, contended, doubts


def build_report(args, sides, measured, loads, say):
    """Judges the whole run (its load, its contended rounds, its round count), then every size by
    that one judgement; returns (the JSON, the stored frame times)."""
    (key_a, _, _), (key_b, _, _) = sides
    load_after = os.getloadavg()
    loads = loads + [load_after[0]]
    cores, is_loaded, contended, doubts = judge_run(say, args.rounds, measured, loads)
    noise, noise_source = steady_noise(args, measured)
    report = {"meta": {}, "settings": dict(settings(args, key_a, key_b),
                                           steady_noise_from=noise_source),
              "doubts": doubts, "sizes": {}}
    stored = {"title": ("the bare loop against itself" if args.against_itself else
                        "Tallivox against a bare loop drawing the same frame"),
              "prefix": "against-itself-" if args.against_itself else "", "series": []}
    for size, rounds in measured.items():
        say()
        report["sizes"][size], series = summarise(say, size, rounds, sides, args, doubts,
                                                  noise[size])
        stored["series"].append(series)
    runs = [run for rounds in measured.values() for r in rounds for run in r.runs.values()]

    def joined(field):
        return ", ".join(sorted({getattr(run, field) for run in runs} - {None})) or None

    report["meta"] = dict(machine_meta(args.build), renderer=joined("renderer"),
                          gl_version=joined("gl_version"), program_caption=joined("caption"),
                          load_after=list(load_after), load_max_1min=max(loads),
                          loaded=is_loaded, contended_rounds=contended,
                          display=os.environ.get("DISPLAY"))
    say()
    say("Verdicts: " + "; ".join(f"{size} {entry['verdict']}"
                                 for size, entry in report["sizes"].items())
        + (f" (inconclusive: {'; '.join(doubts)})" if doubts else ""))
    return report, stored


def main():
    args = parse_args()
    tools = Tools(args.build, args.program)
    sides = AGAINST_ITSELF if args.against_itself else AGAINST_PROGRAM
    lines = []

    def say(text=""):
        print(text, flush=True)
        lines.append(text)

    header(say, args)
    load_before = os.getloadavg()
    started = datetime.datetime.now(datetime.timezone.utc)
    measured, loads = measure(tools, sides, args, say)
    report, stored = build_report(args, sides, measured, loads, say)
    report["meta"].update(load_before=list(load_before),
                          date=started.strftime("%Y-%m-%dT%H:%M:%SZ"))
    if args.out:
        write_outputs(args, report, stored, started, say, lines)


if __name__ == "__main__":
    main()
