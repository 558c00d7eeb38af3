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
import plots  # noqa: E402
import win32_analysis as wa  # noqa: E402

TARGET_RATIO = 0.98
CLIENT = (604, 422)
PROGRAM, CHILD, TOP, PAINT, NATIVE = "tallivox", "bare child", "bare top", "paint child", "native"
CAPTIONS = {
    PROGRAM: ba.PROGRAM_CAPTION,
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
                   TALLIVOX_BENCH_TRACE=os.path.join(workdir, f"{tag}.%p.trace"))
        launched = time.monotonic_ns()
        process = subprocess.Popen(["wine", *command], stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL, cwd=workdir, env=env)
    try:
        deadline = time.monotonic() + 30
        top = None
        while top is None and time.monotonic() < deadline and process.poll() is None:
            found = tools.probe_run("find", "--name", CAPTIONS[side], "--timeout", "0.5")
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
    presents = max((ba.presents(trace) for trace in traces), key=len, default=[])
    run.swaps, run.launch_ns = presents, launched
    if watched_ns is not None:
        run.measured = ba.swap_range(presents, *watched_ns)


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
            text += f"  goal >= {goal}: {'met' if by_rate >= goal else 'MISSED'}"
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


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True,
                        help="Linux build directory with the bench/ targets (probe, shim, loop)")
    parser.add_argument("--program", required=True, help="tallivox.exe")
    parser.add_argument("--reference", required=True, help="reference_loop_win32.exe")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--no-native", action="store_true",
                        help="leave out the Linux reference loop")
    parser.add_argument("--out", help="also write the report here")
    args = parser.parse_args()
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

    rounds = []
    started = datetime.datetime.now(datetime.timezone.utc)
    with tempfile.TemporaryDirectory(prefix="tallivox-bench-win32-") as workdir:
        for round_index in range(1, args.rounds + 1):
            runs = {}
            for side in wa.rotation(sides, round_index):
                tag = f"{round_index}-{side.replace(' ', '-')}"
                if side == NATIVE:
                    runs[side] = bench.run_one(tools, "reference", "x".join(map(str, CLIENT)),
                                               False, args.seconds, workdir, tag)
                    runs[side].side = NATIVE
                else:
                    runs[side] = run_wine(tools, side, commands[side], args.seconds, workdir,
                                          tag, server)
            against = PAINT if PAINT in runs else CHILD
            r = wa.ratio(runs[PROGRAM].fps, runs[against].fps)
            # Every side's frame times over the same frame numbers.
            frames = ba.common_frames([runs[side].measured for side in sides])
            for side in sides:
                runs[side].frames = frames
                runs[side].distribution = ba.distribution_of(runs[side].swaps, frames)
            say()
            say(f"round {round_index}: program / {against} {bench.fmt(r, '.3f', 6)}  "
                f"{bench.load_average()}")
            for side in sides:
                say("  " + describe(runs[side]))
            span = "-" if frames is None else f"frames {frames[0] + 1}..{frames[1] + 1}"
            say(f"  frame times over the same {span} of every side:")
            for side in sides:
                say("    " + bench.describe_distribution(runs[side]).replace(
                    f"{side:<9}", f"{side:<11}", 1))
            rounds.append(runs)

    say()
    say("== medians")
    for line in summary_lines(rounds):
        say(line)
    bench.distribution_summary(say, {
        side: ([r[side] for r in rounds],
               [s for s in (PAINT, CHILD) if side == PROGRAM and s in sides])
        for side in sides})
    plotted = [PROGRAM, PAINT, CHILD, TOP, NATIVE]
    say(f"Machine {bench.load_average()} at the end. Other load on the machine moves the rates "
        "from round to round; the spread above shows by how much.")
    subprocess.run(["wineserver", "-k"], check=False)

    if args.out:
        out_dir = os.path.dirname(os.path.abspath(args.out))
        data = plot_data(rounds, [side for side in plotted if side in sides], started,
                         wine_version)
        plots.save_data(os.path.join(out_dir, "windows-frame-times.json"), data)
        plots.draw_or_explain(data, out_dir, say)
        bench.write_report(args.out, lines)


def plot_data(rounds, sides, started, wine_version):
    """The frames of the round whose program / paint child p99 ratio is the median one."""
    against = PAINT if PAINT in sides else CHILD
    ranked = sorted((ratios[99], index) for index, ratios in enumerate(
        bench.distribution_ratios(r[PROGRAM], r[against]) for r in rounds) if ratios)
    index = ranked[(len(ranked) - 1) // 2][1] if ranked else len(rounds) - 1
    runs = rounds[index]
    plotted = []
    for side in sides:
        run = runs[side]
        start = run.launch_ns if run.launch_ns is not None else (run.swaps or [0])[0]
        plotted.append(plots.side_data(side, run.swaps, start, run.frames))
    size = "x".join(map(str, CLIENT))
    return {
        "title": "Tallivox under Wine against bare Win32 + WGL loops",
        "prefix": "windows-",
        "where": f"{wine_version} on Xvfb display {os.environ.get('DISPLAY', '?')}, Mesa "
                 "software rendering; frame times from the renderer's image puts",
        "when": started.strftime("%Y-%m-%d %H:%M UTC"),
        "series": [{"name": size, "sides": plotted,
                    "caption": f"window {size}, round {index + 1} of {len(rounds)}"}],
    }


if __name__ == "__main__":
    main()
