"""Runs tallivox.exe under Wine against the bare Win32 + WGL reference loop (GL in a child window,
as the program has, in a top-level window, and in a child window through the program's paint-cycle
calls), with the Linux Xlib + GLX reference loop beside them, alternately on the current X
display, and reports their frame rates, the ratios, peak memory, time to the first frame and how
much of the gap is Wine's.

bench/windows/run.sh builds everything and calls this under scripts/with_wine.sh, which gives
a private display and a fresh Wine prefix."""

import argparse
import datetime
import glob
import math
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import bench  # noqa: E402
import bench_analysis as ba  # noqa: E402
import win32_analysis as wa  # noqa: E402

TARGET_RATIO = 0.98
CLIENT = (604, 422)
PROGRAM, CHILD, TOP, PAINT, NATIVE = "tallivox", "bare child", "bare top", "paint child", "native"
# The reference loop's captions; the program's is the build's (bench.Tools).
CAPTIONS = {
    CHILD: "Tallivox Win32 reference loop, GL in a child window",
    TOP: "Tallivox Win32 reference loop, GL in the top-level window",
    PAINT: "Tallivox Win32 reference loop, paint cycle, GL in a child window",
}
DESCRIPTIONS = {
    PROGRAM: "tallivox.exe under Wine (GL in a child window)",
    CHILD: "bare Win32 + WGL loop under Wine, GL in a child window",
    TOP: "bare Win32 + WGL loop under Wine, GL in the top-level window",
    PAINT: "the same loop, GL in a child window, each frame through the program's paint-cycle "
           "calls (RedrawWindow, WM_PAINT, BeginPaint/EndPaint, GetDC, swap interval)",
    NATIVE: "bare Xlib + GLX loop, no Wine (bench/reference_loop)",
}


class WineRun(bench.Run):
    def __init__(self, side):
        super().__init__(side, "x".join(map(str, CLIENT)))
        self.server_us_per_frame = None  # wineserver CPU per frame
        self.window_ms = None  # launch to the top-level window found


def process_cpu(pid):
    if pid is None:
        return None
    try:
        return bench.process_cpu(pid)
    except OSError:
        return None


def wineserver_pid():
    """The wineserver of this Wine prefix (other users of the machine may run their own)."""
    prefix = os.environ.get("WINEPREFIX")
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{name}/environ", "rb") as f:
                if wa.environ_value(f.read(), "WINEPREFIX") == prefix:
                    return int(name)
        except OSError:
            continue
    return None


def first_frame(tools, process, top, deadline):
    """Polls the X server until the OpenGL surface shows a frame number; returns the surface and
    the monotonic time it was first seen, or (surface or None, None)."""
    surface = None
    while time.monotonic() < deadline and process.poll() is None:
        if surface is None:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                                  timeout=30).stdout
            surface = wa.gl_surface(tree, int(top, 16), *CLIENT)
        if surface is not None and tools.probe_run("read-number", hex(surface)).returncode == 0:
            return surface, time.monotonic_ns()
    return surface, None


def run_wine(tools, side, command, seconds, workdir, tag, server):
    run = WineRun(side)
    log_path = os.path.join(workdir, f"{tag}.log")
    with open(log_path, "w") as log:
        # Output to a file: Wine's helper processes keep pipes open. The trace shim goes into
        # every process that this launch starts; each writes a trace of its own.
        env = dict(os.environ, LD_PRELOAD=tools.shim,
                   TALLIVOX_BENCH_TRACE=os.path.join(workdir, f"{tag}.%p.trace"),
                   TALLIVOX_BENCH_TRACE_CAPACITY=str(bench.trace_capacity(seconds)))
        launched = time.monotonic_ns()
        process = subprocess.Popen(["wine", *command], stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL, cwd=workdir, env=env)
    caption = tools.caption if side == PROGRAM else CAPTIONS[side]
    try:
        deadline = time.monotonic() + 30
        top = None
        while top is None and time.monotonic() < deadline and process.poll() is None:
            found = tools.probe_run("find", "--name", caption, "--timeout", "0.5")
            if found.returncode == 0 and found.stdout.strip():
                top = found.stdout.strip()
        if top is None:
            status = process.poll()
            run.error = ("no window appeared" if status is None else
                         f"ended with status {status} before showing a window")
            return run
        run.window_ms = (time.monotonic_ns() - launched) / 1e6
        surface, seen = first_frame(tools, process, top, deadline)
        if seen is None:
            run.error = "no frame number appeared on the OpenGL surface"
            return run
        run.first_frame_ms = (seen - launched) / 1e6

        cpu_start, server_start = process_cpu(process.pid), process_cpu(server)
        time_start = time.monotonic()
        watch_ns = time.monotonic_ns()
        watched = tools.probe_run("watch", top, str(seconds), timeout=seconds + 30)
        elapsed = time.monotonic() - time_start
        watched_ns = (watch_ns, time.monotonic_ns())
        run.end_ns = watched_ns[1]
        cpu_end, server_end = process_cpu(process.pid), process_cpu(server)
        rates = ba.program_rates(ba.parse_watch(watched.stdout), False)
        run.fps, run.intervals, run.spread = ba.mean(rates), len(rates), ba.spread(rates)
        if None not in (cpu_start, cpu_end):
            run.cpu_us_per_frame = wa.per_frame_us(cpu_end - cpu_start, run.fps, elapsed)
        if None not in (server_start, server_end):
            run.server_us_per_frame = wa.per_frame_us(server_end - server_start, run.fps, elapsed)

        number = tools.probe_run("read-number", hex(surface))
        run.digits = "ok" if number.returncode == 0 else "unreadable"
        with open(f"/proc/{process.pid}/status") as status:
            run.hwm_kb = ba.vm_hwm_kb(status.read())
        tools.probe_run("close", top)
        try:
            run.exit_status = process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            run.error = "did not end on the close request"
        return run
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        read_presents(run, workdir, tag, launched, locals().get("watched_ns"))
        with open(log_path) as log:
            text = log.read().strip()
        if text and not (side != PROGRAM and text.startswith("frames ")):
            sys.stderr.write(f"[{tag}] {text}\n")


def read_presents(run, workdir, tag, launched, watched_ns):
    """The frame times of a run under Wine: the image puts of Mesa's software renderer to the
    OpenGL drawable, from the trace of the process that made the most of them."""
    traces = []
    for path in glob.glob(os.path.join(workdir, f"{tag}.*.trace")):
        with open(path) as f:
            traces.append(ba.parse_trace(f.read()))
    busiest = max(traces, key=lambda trace: len(ba.presents(trace)), default=None)
    run.swaps, run.launch_ns = (ba.presents(busiest) if busiest else []), launched
    if busiest is not None:
        run.dropped = {"puts": busiest.dropped_puts, "titles": busiest.dropped_titles}
    if watched_ns is None:
        run.end_ns = None


def describe(run):
    text = bench.describe(run)
    if isinstance(run, WineRun):
        text += (f"  wineserver cpu/frame {bench.fmt(run.server_us_per_frame, '.0f', 5)} us"
                 f"  window {bench.fmt(run.window_ms, '.0f', 5)} ms")
    return text


def median_of(runs, field):
    return ba.median([getattr(run, field) for run in runs])


def summary_lines(rounds):
    """The closing figures over all rounds: per side, the ratios and where the gap comes from."""
    lines = []
    runs = {side: [r[side] for r in rounds] for side in rounds[0]}
    for side, side_runs in runs.items():
        rates = [run.fps for run in side_runs if run.fps is not None]
        low, high = (min(rates), max(rates)) if rates else (None, None)
        hwm = median_of(side_runs, "hwm_kb")
        text = (f"  {side:<10} fps {bench.fmt(median_of(side_runs, 'fps'), '.1f', 7)} "
                f"(rounds {bench.fmt(low, '.1f', 1)}..{bench.fmt(high, '.1f', 1)})"
                f"  cpu/frame {bench.fmt(median_of(side_runs, 'cpu_us_per_frame'), '.0f', 5)} us"
                f"  peak {bench.fmt(hwm and hwm / 1024, '.1f', 6)} MiB"
                f"  first frame {bench.fmt(median_of(side_runs, 'first_frame_ms'), '.0f', 5)} ms")
        if side != NATIVE:
            server = median_of(side_runs, "server_us_per_frame")
            window = median_of(side_runs, "window_ms")
            text += (f"  wineserver cpu/frame {bench.fmt(server, '.0f', 4)} us"
                     f"  window {bench.fmt(window, '.0f', 5)} ms")
        bad = sum(1 for run in side_runs if run.exit_status != 0 or run.digits != "ok")
        lines.append(text + f"  runs not ending with status 0 or digits unread: {bad}")

    def ratios(numerator, denominator, field):
        values = [wa.ratio(getattr(r[numerator], field), getattr(r[denominator], field))
                  for r in rounds if numerator in r and denominator in r]
        values = [v for v in values if v is not None]
        return ba.median(values), (min(values), max(values)) if values else (None, None)

    def say_ratio(label, numerator, denominator, goal=None):
        by_rate, (low, high) = ratios(numerator, denominator, "fps")
        # CPU per frame the other way round, so that above 1 means the same as for the rates.
        by_cpu, _ = ratios(denominator, numerator, "cpu_us_per_frame")
        text = (f"  {label:<40} {bench.fmt(by_rate, '.3f', 6)} "
                f"(rounds {bench.fmt(low, '.3f', 1)}..{bench.fmt(high, '.3f', 1)}; "
                f"by CPU per frame {bench.fmt(by_cpu, '.3f', 5)})")
        if goal is not None and by_rate is not None:
            text += f"  (goal >= {goal}: judged by the interval below)"
        lines.append(text)
        return by_rate

    lines.append("ratios (median over rounds):")
    if PAINT in runs:
        say_ratio("program / paint child (same calls a frame)", PROGRAM, PAINT, TARGET_RATIO)
        say_ratio("program / bare child (the design's cost)", PROGRAM, CHILD)
    else:
        say_ratio("program / bare child (same GL path)", PROGRAM, CHILD, TARGET_RATIO)
    say_ratio("bare child / bare top (Wine's child path)", CHILD, TOP)
    say_ratio("program / bare top", PROGRAM, TOP)
    if PAINT in runs:
        say_ratio("paint child / bare child (paint calls)", PAINT, CHILD)
    if NATIVE in runs:
        say_ratio("bare top / native (Wine itself)", TOP, NATIVE)

    # From the fastest Windows set-up to the program, one step at a time, each step the median of
    # its per-round ratios (the two sides of a ratio ran close together, under like load). The
    # factors multiply to the whole change; a factor above 1 is a step that ran faster.
    steps = [(TOP, CHILD, "Wine's child-window path (bare top to bare child)")]
    if PAINT in runs:
        steps += [(CHILD, PAINT, "the paint cycle's system calls under Wine (bare child to paint "
                                 "child)"),
                  (PAINT, PROGRAM, "the program's own code (paint child to program)")]
    else:
        steps += [(CHILD, PROGRAM, "the program, its calls and code (bare child to program)")]
    factors = [ratios(after, before, "fps")[0] for before, after, _ in steps]
    if None in factors:
        lines.append("from the bare loop with GL in a top-level window to the program: no figures")
        return lines
    lines.append("from the bare loop with GL in a top-level window to the program, step by step "
                 "(rate factor, median of the rounds' ratios):")
    for (_, _, label), factor in zip(steps, factors):
        lines.append(f"  x {factor:.3f}  {label}")
    wine_steps = 2 if PAINT in runs else 1
    lines.append(f"  x {math.prod(factors):.3f}  together; Wine's parts alone "
                 f"x {math.prod(factors[:wine_steps]):.3f}")
    return lines


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True,
                        help="Linux build directory with the bench/ targets (probe, shim, loop)")
    parser.add_argument("--program", required=True, help="tallivox.exe")
    parser.add_argument("--reference", required=True, help="reference_loop_win32.exe")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--warmup", type=float, default=ba.WARMUP_S,
                        help="seconds dropped from the start of each run's frames")
    parser.add_argument("--no-native", action="store_true",
                        help="leave out the Linux reference loop")
    parser.add_argument("--out", help="also write the report here")
    return parser.parse_args()


def say_header(say, args, sides, wine_version):
    say(f"Tallivox Windows frame-rate benchmark: {args.rounds} rounds of {args.seconds:g} s per "
        f"run, {wine_version}, display {os.environ.get('DISPLAY', '?')}, "
        f"client area {CLIENT[0]}x{CLIENT[1]}")
    for side in sides:
        say(f"  {side:<10} {DESCRIPTIONS[side]}")
    say("Rates from the caption (native: from its output), without the first interval. CPU per "
        "frame: the process's CPU time over the run per frame at its mean rate. First frame: "
        "launch to the first frame number seen on the OpenGL surface (polled; native: to its first "
        "swap); window: launch to the top-level window found.")
    say("Frame times: under Wine, the times at which Mesa's software renderer put each frame's "
        "image to the OpenGL drawable (XPutImage/XShmPutImage, recorded by the trace shim loaded "
        "into the Wine processes; Wine's X11 driver looks glXSwapBuffers up in libGL itself, so "
        "the swap cannot be hooked): they include the program's frame, Wine's swap path and the "
        "renderer's present, not the X server's drawing. Native: the swaps.")
    say(f"Machine: {os.cpu_count()} CPUs, {bench.load_average()} at start.")
    say(f"Frame times over a steady-state window of each run: the first {args.warmup:g} s after "
        "the first frame dropped as warm-up, every side's window as long as the shortest run "
        f"allows. Tails as on Linux: p99 and the 1% low need "
        f"{ba.frames_needed(99)} frames, p99.9 {ba.frames_needed(99.9)}; '-(<N)' marks one the "
        "sample cannot carry.")


def run_round(tools, args, sides, commands, round_index, workdir, server, say):
    """Every side once, in the round's rotation, with their steady windows settled."""
    runs = {}
    for side in wa.rotation(sides, round_index):
        tag = f"{round_index}-{side.replace(' ', '-')}"
        if side == NATIVE:
            runs[side] = bench.run_one(tools, "reference", "x".join(map(str, CLIENT)), False,
                                       args.seconds, workdir, tag)
            runs[side].side = NATIVE
        else:
            runs[side] = run_wine(tools, side, commands[side], args.seconds, workdir, tag,
                                  server)
    against = PAINT if PAINT in runs else CHILD
    r = wa.ratio(runs[PROGRAM].fps, runs[against].fps)
    length, windows = ba.steady_windows(
        [(runs[side].swaps, runs[side].start_ns(), runs[side].end_ns or 0) for side in sides],
        round(args.warmup * 1e9))
    for side, window in zip(sides, windows):
        run = runs[side]
        run.window = window
        run.frame_us = ba.window_times_us(run.swaps, window)
        run.distribution = ba.distribution_of(run.frame_us)
    say()
    say(f"round {round_index}: program / {against} {bench.fmt(r, '.3f', 6)} by the "
        f"captions  {bench.load_average()}")
    for side in sides:
        say("  " + describe(runs[side]))
    say(f"  steady windows ({args.warmup:g} s warm-up dropped, then "
        f"{bench.fmt(length and length / 1e9, '.3f', 1)} s of each):")
    for side in sides:
        say("    " + bench.describe_distribution(side, runs[side].distribution))
    return runs


def judge(say, rounds, sides, loads, cores):
    """The pooled figures, the interval comparisons and the verdict over all rounds:
    (pooled, comparisons, verdict, the reasons it is inconclusive)."""
    say()
    say("== medians")
    for line in summary_lines(rounds):
        say(line)
    say("steady-state frame times, all rounds pooled:")
    pooled = {}
    for side in sides:
        pooled[side] = ba.distribution_of([t for r in rounds for t in r[side].frame_us])
        say("  " + bench.describe_distribution(side, pooled[side]))
    against = PAINT if PAINT in sides else CHILD
    comparisons = {}
    for numerator, denominator in [(PROGRAM, against), (PROGRAM, CHILD), (CHILD, TOP)]:
        if numerator == denominator or denominator not in sides:
            continue
        found = bench.compare_sides([r[denominator].frame_us for r in rounds],
                                    [r[numerator].frame_us for r in rounds])
        comparisons[f"{numerator} / {denominator}"] = found
        say(f"{numerator} / {denominator}, estimate [95% interval] over the steady windows:")
        for name, interval in found.items():
            sense = "above 1: faster" if name == "mean_fps" else "above 1: longer frames"
            say(f"  {name:<9} {interval.text() if interval else '- (too few rounds or frames)'}"
                f"  ({sense})")
    dropped = sum(n for r in rounds for run in r.values() for n in run.dropped.values())
    say(f"trace events dropped (the shim had no room for them): {dropped}")
    rate = comparisons[f"{PROGRAM} / {against}"]["mean_fps"]
    doubts = ba.doubts(len(rounds), ba.loaded(loads, cores), 0)
    verdict = ba.goal_verdict(rate, TARGET_RATIO, True, bool(doubts))
    say(f"verdict: frame rate against the {against} loop (goal: ratio >= {TARGET_RATIO}) "
        f"{verdict}" + (f" (inconclusive: {'; '.join(doubts)})" if doubts else ""))
    say(f"Machine {bench.load_average()} at the end; the highest one-minute load average read "
        f"during the run: {max(loads):.2f} on {cores} CPUs.")
    return pooled, comparisons, verdict, doubts


def write_outputs(args, say, lines, found, wine_version, started):
    """The JSON, the frame times and the plots beside the report."""
    rounds, sides, loads, load_before, pooled, comparisons, verdict, doubts = found
    cores = os.cpu_count() or 1
    is_loaded = ba.loaded(loads, cores)
    against = PAINT if PAINT in sides else CHILD
    base = os.path.splitext(os.path.abspath(args.out))[0]
    renderers = {r[NATIVE].renderer for r in rounds if NATIVE in r} - {None}
    versions = {r[NATIVE].gl_version for r in rounds if NATIVE in r} - {None}
    meta = dict(bench.machine_meta(args.build), wine=wine_version,
                renderer=", ".join(sorted(renderers)) or None,
                gl_version=", ".join(sorted(versions)) or None,
                gl_note="renderer and GL version as the native loop reads them on the same "
                        "display; the Wine sides do not print theirs",
                load_before=list(load_before), load_after=list(os.getloadavg()),
                load_max_1min=max(loads), loaded=is_loaded,
                date=started.strftime("%Y-%m-%dT%H:%M:%SZ"))
    plotted = [side for side in [PROGRAM, PAINT, CHILD, TOP, NATIVE] if side in sides]
    index = bench.median_round([wa.ratio(
        r[PROGRAM].distribution and r[PROGRAM].distribution.mean_fps,
        r[against].distribution and r[against].distribution.mean_fps) for r in rounds])
    size = "x".join(map(str, CLIENT))
    report = {
        "meta": meta,
        "settings": {"rounds": args.rounds, "seconds": args.seconds,
                     "warmup_s": args.warmup, "frame_times": "the renderer's image puts to "
                     "the OpenGL drawable (Wine's swap cannot be hooked); native: swaps",
                     "interval": "95%: Student's t over the rounds' log ratios; one round: "
                                 "within the round only, no verdict"},
        "sizes": {size: {
            "rounds": [{"round": i + 1, "order": list(r), "sides": {
                side: bench.side_record(r[side], args.warmup) for side in sides}}
                for i, r in enumerate(rounds)],
            "pooled": {side: pooled[side].as_dict() if pooled[side] else None
                       for side in sides},
            "ratios": {label: {name: interval.as_dict() if interval else None
                               for name, interval in found.items()}
                       for label, found in comparisons.items()},
            "verdict": verdict, "inconclusive_because": doubts, "plotted_round": index + 1}},
        "frame_times": os.path.basename(base) + "-frame-times.json.gz"}
    warmup_ns = round(args.warmup * 1e9)
    stored = {
        "title": "Tallivox under Wine against bare Win32 + WGL loops",
        "prefix": "windows-",
        "where": f"{wine_version} on Xvfb, Mesa software rendering; frame times from the "
                 "renderer's image puts",
        "when": f"{started.strftime('%Y-%m-%d %H:%M UTC')}, load average up to "
                f"{max(loads):.2f} on {cores} CPUs" +
                (" (taken under load)" if is_loaded else ""),
        "series": [{
            "name": size, "labels": {side: side for side in plotted},
            "caption": f"window {size}", "plotted_round": index + 1,
            "why": f"round {index + 1} of {len(rounds)}: the one whose program / {against} "
                   "mean-rate ratio is the median",
            "rounds": [{side: dict(bench.timeline(r[side], warmup_ns),
                                   figures=bench.side_record(r[side], args.warmup))
                        for side in plotted} for r in rounds],
            "pooled": {side: pooled[side].as_dict() if pooled[side] else None
                       for side in plotted}}]}
    bench.save(args.out, report, stored, say, lines)


def main():
    args = parse_args()
    # Absolute: the Wine processes run in the work folder and load the shim from there.
    tools = bench.Tools(os.path.abspath(args.build), args.program)
    program, reference = os.path.abspath(args.program), os.path.abspath(args.reference)
    commands = {PROGRAM: [program], CHILD: [reference, "child"], TOP: [reference, "top"],
                PAINT: [reference, "child-paint"]}
    sides = [PROGRAM, CHILD, TOP, PAINT] + ([] if args.no_native else [NATIVE])

    lines = []

    def say(text=""):
        print(text, flush=True)
        lines.append(text)

    # A persistent server: every launch finds Wine's services already running, as a second
    # start on Windows finds the system's.
    subprocess.run(["wineserver", "-p"], check=True)
    server = wineserver_pid()
    wine_version = subprocess.run(["wine", "--version"], capture_output=True,
                                  text=True).stdout.strip()
    say_header(say, args, sides, wine_version)
    cores = os.cpu_count() or 1
    loads, load_before = [os.getloadavg()[0]], os.getloadavg()
    started = datetime.datetime.now(datetime.timezone.utc)
    rounds = []
    with tempfile.TemporaryDirectory(prefix="tallivox-bench-win32-") as workdir:
        for round_index in range(1, args.rounds + 1):
            rounds.append(run_round(tools, args, sides, commands, round_index, workdir, server,
                                    say))
            loads.append(os.getloadavg()[0])
    loads.append(os.getloadavg()[0])
    pooled, comparisons, verdict, doubts = judge(say, rounds, sides, loads, cores)
    subprocess.run(["wineserver", "-k"], check=False)
    if args.out:
        write_outputs(args, say, lines, (rounds, sides, loads, load_before, pooled, comparisons,
                                         verdict, doubts), wine_version, started)


if __name__ == "__main__":
    main()
