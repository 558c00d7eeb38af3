"""Reading and judging what one benchmark run left behind: the trace of the shim, the caption
changes seen by the probe and the reference loop's output. Pure functions, no processes."""

import math
import random
import re
import statistics

FPS_CAPTION = re.compile(r"\. FPS: (-?\d+)$")


class Trace:
    """What the shim wrote: swap times and title changes, CLOCK_MONOTONIC nanoseconds."""

    def __init__(self):
        self.launch_ns = None
        self.load_ns = None
        self.exit_ns = None
        self.swaps = []
        self.titles = []  # (time_ns, how, window, text)
        self.puts = []  # (time_ns, drawable): images put to a drawable
        self.dropped_swaps = 0
        self.dropped_titles = 0
        self.dropped_puts = 0


def parse_trace(text):
    trace = Trace()
    for line in text.splitlines():
        if line.startswith("s "):
            trace.swaps.append(int(line[2:]))
        elif line.startswith("t "):
            parts = line.split(" ", 4)
            text = parts[4] if len(parts) > 4 else ""
            trace.titles.append((int(parts[1]), parts[2], int(parts[3], 16), text))
        elif line.startswith("p "):
            _, time, drawable = line.split()
            trace.puts.append((int(time), int(drawable, 16)))
        elif line.startswith("swaps "):
            trace.dropped_swaps = int(line.split()[3])
        elif line.startswith("titles "):
            trace.dropped_titles = int(line.split()[3])
        elif line.startswith("puts "):
            trace.dropped_puts = int(line.split()[3])
        else:
            key, _, value = line.partition(" ")
            if key in ("launch_ns", "load_ns", "exit_ns"):
                number = int(value)
                setattr(trace, key, None if number < 0 else number)
    return trace


def caption_fps(caption):
    """The rate a caption shows, or None for a caption without one."""
    match = FPS_CAPTION.search(caption)
    return int(match.group(1)) if match else None


def title_series(titles):
    """The title changes of the window whose title shows rates (the first such window). A
    program may set one title through several calls (_NET_WM_NAME and WM_NAME); the
    _NET_WM_NAME one is what a user sees, else the first kind used on that window."""
    shown = [window for _, _, window, text in titles if caption_fps(text) is not None]
    if not shown:
        return []
    titles = [t for t in titles if t[2] == shown[0]]
    kinds = {how for _, how, _, _ in titles}
    kind = "N" if "N" in kinds else titles[0][1]
    return [(time, text) for time, how, _, text in titles if how == kind]


def caption_vs_swaps(titles, swaps):
    """For each closed interval after the first (whose start the swaps cannot show), the swaps
    counted between the caption change that opened it and the one that closed it, as a rate,
    against the rate the closing caption shows. Returns (caption_fps, swap_rate) pairs.

    The closing frame of an interval sets the caption before its swap, so the swaps between two
    caption changes are the previous interval's closing swap plus all but the last frame of this
    one: the count is the interval's frame count."""
    changes = [(time, caption_fps(text)) for time, text in title_series(titles)]
    changes = [(time, fps) for time, fps in changes if fps is not None]
    pairs = []
    for (start, _), (end, fps) in zip(changes, changes[1:]):
        if end <= start:
            continue
        count = sum(1 for swap in swaps if start < swap <= end)
        pairs.append((fps, count / ((end - start) / 1e9)))
    return pairs


def worst_deviation(pairs):
    """Largest relative difference between a caption's rate and the swaps' rate, or None."""
    deviations = [abs(rate - fps) / fps for fps, rate in pairs if fps > 0]
    return max(deviations) if deviations else None


def parse_watch(text):
    """Lines "TIME_NS TITLE" from the probe; the first is the title when watching began."""
    events = []
    for line in text.splitlines():
        time, _, title = line.partition(" ")
        if time.isdigit():
            events.append((int(time), title))
    return events


def program_rates(watch_events, resized):
    """The rates the program's caption showed while watched, without the first interval: the
    first change seen closes the process's first interval when watching began before any rate was
    shown, and after a resize it closes an interval that began at the old size."""
    if not watch_events:
        return []
    initial, changes = watch_events[0], watch_events[1:]
    if resized or caption_fps(initial[1]) is None:
        changes = changes[1:]
    return [fps for fps in (caption_fps(title) for _, title in changes) if fps is not None]


def reference_output(text):
    """The reference loop's rates (without its first interval), first-swap time and frames."""
    rates, first_swap_ms, frames = [], None, None
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if key == "fps":
            rates.append(int(value))
        elif key == "first_swap_ms":
            first_swap_ms = float(value)
        elif key == "frames":
            frames = int(value)
    return rates[1:], first_swap_ms, frames


def first_frame_ms(trace):
    """Launch (or, without a launch time, shim load) to the first swap, in milliseconds."""
    start = trace.launch_ns if trace.launch_ns is not None else trace.load_ns
    if start is None or not trace.swaps:
        return None
    return (trace.swaps[0] - start) / 1e6


def mean(values):
    return sum(values) / len(values) if values else None


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def vm_hwm_kb(status_text):
    for line in status_text.splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return None


def cpu_seconds(stat_text, ticks_per_second):
    """User plus system CPU time of a process (all its threads) from /proc/PID/stat."""
    # The command name is in parentheses and may hold spaces; fields continue after it.
    fields = stat_text[stat_text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / ticks_per_second


def swaps_between(swaps, start, end):
    return sum(1 for swap in swaps if start < swap <= end)


def spread(values):
    """Smallest and largest value, or None."""
    return (min(values), max(values)) if values else None


def callgrind_events(text):
    """The total of each event of one callgrind dump, from its "events:" and "summary:" lines;
    None when the dump has none."""
    names = totals = None
    for line in text.splitlines():
        if line.startswith("events:"):
            names = line.split()[1:]
        elif line.startswith("summary:"):
            totals = [int(x) for x in line.split()[1:]]
    if names is None or totals is None or len(names) != len(totals):
        return None
    return dict(zip(names, totals))


# Frame-time distribution: what the swaps of one run say about how even its frames were.
PERCENTILES = (50, 90, 99, 99.9)
# A tail figure stands on the frames beyond it: given only where at least this many lie beyond
# (p99.9: 3000 frames, p99 and the 1% low: 300), else None.
FRAMES_BEYOND = 3
WARMUP_S = 1.0  # dropped from the start of each run (after a resize: from the resize)


def frames_needed(p):
    """The frames a sample needs for its p-th percentile to have FRAMES_BEYOND frames beyond."""
    return round(FRAMES_BEYOND * 100 / (100 - p))


def percentile(ordered, p):
    """The p-th percentile of sorted values, linear between the closest ranks (the one definition
    the report, the JSON and the plots use)."""
    if not ordered:
        return None
    position = (len(ordered) - 1) * p / 100
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def percentile_key(p):
    return f"p{p:g}".replace(".", "") + "_us"


class Distribution:
    """Frame times in microseconds: percentiles (None for a tail the sample cannot carry), the
    longest frame, the share of frames longer than twice the median, the "1% low" rate (frames
    per second over the slowest 1% of frames; None below frames_needed(99)), the mean rate and the
    time the frames span."""

    def __init__(self, frame_us):
        ordered = sorted(frame_us)
        self.frames = len(ordered)
        self.span_s = sum(ordered) / 1e6
        self.percentiles = {p: percentile(ordered, p) if self.frames >= frames_needed(p) else None
                            for p in PERCENTILES}
        self.longest = ordered[-1]
        median_us = percentile(ordered, 50)
        self.over_twice_median = sum(1 for t in ordered if t > 2 * median_us) / len(ordered)
        if self.frames >= frames_needed(99):
            slowest = ordered[-(len(ordered) // 100):]
            self.low_1pct_fps = 1e6 / (sum(slowest) / len(slowest))
        else:
            self.low_1pct_fps = None
        self.mean_fps = self.frames / self.span_s

    def as_dict(self):
        figures = {"frames": self.frames, "span_s": round(self.span_s, 4)}
        for p in PERCENTILES:
            value = self.percentiles[p]
            figures[percentile_key(p)] = None if value is None else round(value, 1)
        figures.update(max_us=round(self.longest, 1),
                       low1_fps=None if self.low_1pct_fps is None else round(self.low_1pct_fps, 2),
                       mean_fps=round(self.mean_fps, 2),
                       over_2x_median=round(self.over_twice_median, 5))
        return figures


def frame_times_us(swaps):
    """The time from each swap to the next, in microseconds."""
    return [(b - a) / 1e3 for a, b in zip(swaps, swaps[1:])]


def swap_range(swaps, start, end):
    """Indices (first, last) of the swaps inside [start, end], or None when there are fewer than
    two."""
    inside = [i for i, t in enumerate(swaps) if start <= t <= end]
    return (inside[0], inside[-1]) if len(inside) >= 2 else None


def steady_windows(sides, warmup_ns):
    """Equal steady-state windows: `sides` holds (swaps, start_ns, end_ns) of each side, start the
    first swap (or a resize after it) and end when the run stopped being watched. Each side's
    window opens `warmup_ns` after its start and all last as long as the shortest side allows.
    Returns (length_ns, [(first, last) swap indices or None]); length None when a side has no
    steady time left."""
    opens = [max(start, swaps[0]) + warmup_ns if swaps else None for swaps, start, _ in sides]
    room = [None if o is None else min(end, swaps[-1]) - o
            for o, (swaps, _, end) in zip(opens, sides)]
    if None in room or min(room) <= 0:
        return None, [None] * len(sides)
    length = min(room)
    return length, [swap_range(swaps, o, o + length) for o, (swaps, _, _) in zip(opens, sides)]


def window_times_us(swaps, window):
    """The frame times between the swaps of a (first, last) window."""
    if window is None:
        return []
    first, last = window
    return frame_times_us(swaps[first:last + 1])


def distribution_of(frame_us):
    return Distribution(frame_us) if frame_us else None


# How sure: 95% intervals of a ratio between two sides.
# Two-sided 97.5% quantiles of Student's t by degrees of freedom (1..30; beyond: 1.96).
T975 = [12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228, 2.201, 2.179,
        2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064, 2.060,
        2.056, 2.052, 2.048, 2.045, 2.042]
BOOTSTRAP_SEED = 19
BOOTSTRAP_RESAMPLES = 2000
MIN_BLOCKS = 20  # a block bootstrap needs this many blocks to resample from


def variance_inflation(values, block):
    """block * variance of the means of consecutive blocks / variance of the values: about 1 for
    independent values, larger where long and short values come in runs (the factor by which a
    mean's variance exceeds what independent values would give)."""
    means = [statistics.fmean(values[i:i + block])
             for i in range(0, len(values) - block + 1, block)]
    spread = statistics.pvariance(values)
    if len(means) < 2 or spread == 0:
        return 1.0
    return block * statistics.pvariance(means) / spread


def block_length(values):
    """The block length for resampling `values`, from the data: over blocks of 1, 2, 4, ... up to
    at least MIN_BLOCKS blocks, the shortest whose variance inflation comes within 10% (or 0.5,
    what the estimate wobbles by for independent values) of the largest seen, so that the blocks
    are long enough to carry the runs of long or short frames."""
    lengths = [1]
    while len(values) // (lengths[-1] * 2) >= MIN_BLOCKS:
        lengths.append(lengths[-1] * 2)
    inflation = [variance_inflation(values, b) for b in lengths]
    top = max(inflation)
    return next(b for b, f in zip(lengths, inflation) if f >= min(0.9 * top, top - 0.5))


class Interval:
    """A ratio's estimate and 95% interval, and how it was taken."""

    def __init__(self, value, low, high, method, rounds=(), over_rounds=True):
        self.value, self.low, self.high, self.method = value, low, high, method
        self.rounds = list(rounds)
        self.over_rounds = over_rounds  # False: from one round's frames, blind to drift

    def contains(self, x):
        return self.low <= x <= self.high

    def as_dict(self):
        return {"value": round(self.value, 5), "low": round(self.low, 5),
                "high": round(self.high, 5), "method": self.method,
                "over_rounds": self.over_rounds,
                "rounds": [None if r is None else round(r, 5) for r in self.rounds]}

    def text(self, form=".3f"):
        return (f"{format(self.value, form)} [{format(self.low, form)}..{format(self.high, form)}]"
                f" ({self.method})")


def interval_over_rounds(ratios):
    """The geometric mean of per-round ratios with the 95% t interval of their logarithms (the
    rounds are paired runs of both sides close together); None below two rounds."""
    ratios = [r for r in ratios if r is not None and r > 0]
    n = len(ratios)
    if n < 2:
        return None
    logs = [math.log(r) for r in ratios]
    centre = sum(logs) / n
    half = _t_half(logs)
    return Interval(math.exp(centre), math.exp(centre - half), math.exp(centre + half),
                    f"t over {n} rounds", ratios)



def _t_half(values):
    """Half the 95% Student's t interval of the mean of two or more values."""
    n = len(values)
    return (T975[n - 2] if n - 1 <= len(T975) else 1.96) * statistics.stdev(values) / math.sqrt(n)


def _blocks(values, block):
    return [values[i:i + block] for i in range(0, len(values), block)]


def _resample(rng, blocks, n):
    """n values drawn as whole blocks (the last cut short): a resample as large as the sample."""
    drawn = []
    while len(drawn) < n:
        drawn += rng.choice(blocks)
    return drawn[:n]


def interval_by_bootstrap(a_us, b_us, statistic, seed=BOOTSTRAP_SEED):
    """statistic(b) / statistic(a) with a 95% percentile interval from resampling blocks of
    frames of each sample, each sample's blocks as long as its own runs of long and short frames
    need (block_length); fixed seed: the same frames give the same interval. It sees only the
    variation inside one round, never the drift from run to run, so it gives no verdict."""
    rng = random.Random(seed)
    block_a, block_b = block_length(list(a_us)), block_length(list(b_us))
    blocks_a, blocks_b = _blocks(list(a_us), block_a), _blocks(list(b_us), block_b)
    ratios = []
    for _ in range(BOOTSTRAP_RESAMPLES):
        ratios.append(statistic(_resample(rng, blocks_b, len(b_us))) /
                      statistic(_resample(rng, blocks_a, len(a_us))))
    ratios.sort()
    return Interval(statistic(b_us) / statistic(a_us), percentile(ratios, 2.5),
                    percentile(ratios, 97.5),
                    f"within one round only, block bootstrap (blocks of {block_a} and {block_b} "
                    "frames)", over_rounds=False)


def percentile_statistic(p):
    """The p-th percentile of frame times where the sample carries it, else None."""
    def statistic(frame_us):
        if len(frame_us) < frames_needed(p):
            return None
        return percentile(sorted(frame_us), p)
    return statistic


def mean_rate(frame_us):
    return len(frame_us) / sum(frame_us) * 1e6


def compare(rounds_a, rounds_b, statistic):
    """The ratio statistic(b) / statistic(a) over paired rounds of frame times (lists of lists),
    with its 95% interval: over rounds when there are two or more, else within the one round
    (an interval that cannot see run-to-run drift and gives no verdict)."""
    pairs = [(a, b) for a, b in zip(rounds_a, rounds_b) if a and b]
    if len(pairs) >= 2:
        return interval_over_rounds([statistic(b) / statistic(a) for a, b in pairs])
    if len(pairs) == 1:
        return interval_by_bootstrap(*pairs[0], statistic)
    return None


ONE_ROUND = "one round cannot see run-to-run drift"


def doubts(rounds, loaded_run, contended_rounds):
    """Why no verdict may be given, for the whole run (every window size alike): fewer than two
    rounds, a load average above the CPUs, rounds whose processes waited for a CPU."""
    found = []
    if rounds < 2:
        found.append(ONE_ROUND)
    if loaded_run:
        found.append("the load average exceeded the CPUs during the run")
    if contended_rounds:
        found.append(f"{contended_rounds} round(s) waited for a CPU beyond "
                     f"{CONTENTION_SHARE:.0%} of their span")
    return found


def goal_verdict(interval, target, at_least, doubted):
    """"met" when the whole interval is on the goal's side of the target, "missed" when it is
    wholly on the other, "inconclusive" when it straddles the target, is not over rounds, or the
    run is doubted (see doubts)."""
    if interval is None or doubted or not interval.over_rounds:
        return "inconclusive"
    if at_least:
        return ("met" if interval.low >= target else "missed" if interval.high < target
                else "inconclusive")
    return ("met" if interval.high <= target else "missed" if interval.low > target
            else "inconclusive")


def same_verdict(interval, tolerance, doubted):
    """A loop against itself: "no difference" when the interval holds 1 and is narrow enough to
    have seen a difference of `tolerance` (0.02: 2%), "difference" when it leaves 1 out (the tool
    measures noise), else "inconclusive"; always "inconclusive" for a doubted run or an interval
    not over rounds."""
    if interval is None or doubted or not interval.over_rounds:
        return "inconclusive"
    if not interval.contains(1.0):
        return "difference"
    if interval.low >= 1 - tolerance and interval.high <= 1 / (1 - tolerance):
        return "no difference"
    return "inconclusive"


def loaded(load_averages, cores):
    """Whether the one-minute load average exceeded the cores at any reading."""
    return any(load > cores for load in load_averages)


# Contention, read where it happens: the time a run's threads (and the X server's) spent ready
# to run but waiting for a CPU, from the kernel's per-task scheduler statistics.
CONTENTION_SHARE = 0.05  # a round whose waits exceed this share of its span is contended


def schedstat_wait_ns(text):
    """The run-queue wait of one task from /proc/PID/task/TID/schedstat ("on-CPU ns, waiting
    ns, timeslices"), or None when the line is not of that form."""
    fields = text.split()
    if len(fields) < 2 or not fields[1].isdigit():
        return None
    return int(fields[1])


def waits_grown(before, after):
    """The wait added between two readings {task id: wait ns} of the same processes: tasks that
    appeared in between count from 0 (they waited only since), tasks that ended are lost."""
    return sum(wait - before.get(task, 0) for task, wait in after.items())


def contended(wait_ns, span_ns, share=CONTENTION_SHARE):
    """Whether the waits exceed `share` of the span; None when there is no reading."""
    if wait_ns is None or not span_ns:
        return None
    return wait_ns > share * span_ns


def pressure_total_us(text):
    """The "some" total (microseconds any task waited for a CPU) from /proc/pressure/cpu."""
    for line in text.splitlines():
        if line.startswith("some "):
            for field in line.split()[1:]:
                key, _, value = field.partition("=")
                if key == "total" and value.isdigit():
                    return int(value)
    return None


# Steady state: a window whose halves differ by more than the noise between two runs of the same
# loop (the A/A run's largest per-round difference) is not steady.
def halves_ratio(frame_us):
    """The mean rate of a window's second half (by time) over its first's; None below two frames
    a half."""
    total = sum(frame_us)
    elapsed, split = 0.0, None
    for i, t in enumerate(frame_us):
        elapsed += t
        if elapsed >= total / 2:
            split = i + 1
            break
    first, second = frame_us[:split], frame_us[split:]
    if len(first) < 2 or len(second) < 2:
        return None
    return mean_rate(second) / mean_rate(first)


def steady_noise(aa_round_ratios):
    """The A/A noise: the largest |log| of the per-round rate ratios of a loop against itself;
    None without any."""
    logs = [abs(math.log(r)) for r in aa_round_ratios if r]
    return max(logs) if logs else None


def unsteady(ratio, noise):
    """Whether the halves differ by more than the noise; None when either is unknown."""
    if ratio is None or noise is None:
        return None
    return abs(math.log(ratio)) > noise


def encode_times(times_ns, origin_ns):
    """Event times as whole microseconds after `origin_ns`, each given as the step from the one
    before (compact, and compresses well); decode_times reverses it."""
    steps, before = [], 0
    for t in times_ns:
        now = round((t - origin_ns) / 1e3)
        steps.append(now - before)
        before = now
    return steps


def decode_times(steps, origin_ns=0):
    times, now = [], 0
    for step in steps:
        now += step
        times.append(origin_ns + now * 1000)
    return times


def spread_text(values, form):
    """"median (low..high)" of the values, or "-"."""
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return (f"{format(median(values), form)} ({format(min(values), form)}.."
            f"{format(max(values), form)})")


def reference_renderer(text, key="renderer"):
    """What the reference loop reported on its "renderer" (or "version": GL_VERSION) line, or
    None."""
    for line in text.splitlines():
        name, _, value = line.partition(" ")
        if name == key:
            return value.strip()
    return None


def _callgrind_lines(text):
    """The lines of a callgrind dump that the readers below use, in order: ("cost", n) for a cost
    line (n: its first event's count), and (key, value) for ob, cob, fn, cfn and calls lines, with
    compressed names ("(3) name" the first time, "(3)" after) written out."""
    names = {"ob": {}, "fn": {}}  # cob shares ob's numbers, cfn shares fn's
    for line in text.splitlines():
        if not line:
            continue
        head = line[0]
        if head.isdigit() or head in "+-*":
            fields = line.split()
            yield "cost", int(fields[1]) if len(fields) > 1 else 0
            continue
        key, _, value = line.partition("=")
        if key in ("ob", "cob", "fn", "cfn"):
            table = names["ob" if key in ("ob", "cob") else "fn"]
            value = value.strip()
            if value.startswith("("):
                number, _, rest = value.partition(")")
                if rest.strip():
                    table[number] = rest.strip()
                value = table.get(number, number)
            yield key, value
        elif key == "calls":
            yield key, value


def callgrind_own_costs(text, program):
    """What each function of the executable `program` costs itself in a callgrind dump: its own
    instructions plus the inclusive count of its calls into other objects (libraries, the
    driver), but not of its calls to the program's other functions. [(own, function)], largest
    first. Unlike the inclusive count, this points at the function that makes a costly call
    rather than at every function above it."""
    own = {}
    current_ob = current_fn = None
    call_ob = None
    pending_call = False  # the next cost line is a call's inclusive cost
    call_outside = False
    for key, value in _callgrind_lines(text):
        if key == "cost":
            mine = current_ob == program
            if pending_call:
                pending_call = False
                if mine and call_outside:
                    own[current_fn] = own.get(current_fn, 0) + value
            elif mine:
                own[current_fn] = own.get(current_fn, 0) + value
        elif key == "ob":
            current_ob = value
        elif key == "fn":
            current_fn = value
            call_ob = None
        elif key == "cob":
            call_ob = value
        elif key == "calls":
            pending_call = True
            call_outside = (call_ob if call_ob is not None else current_ob) != program
            call_ob = None
    # The start-up code the linker puts into every executable holds the whole process.
    found = sorted(((cost, fn) for fn, cost in own.items() if fn not in (None, "(below main)")),
                   key=lambda item: -item[0])
    return found


def callgrind_outside(text, inside):
    """Splits a callgrind dump's instructions between a part of the process (the objects for
    which inside(object) is true, e.g. the renderer) and the rest. The part's work is its
    objects' own instructions plus what they call elsewhere (the C library's memset on the
    renderer's behalf is the renderer's); as callgrind gives each call's inclusive cost, that is
    the inclusive cost of every call from an outside object into the part, plus the part's own
    instructions not reached through such a call (a thread of its own).

    Returns (instructions outside, {outside object: its own instructions less the inclusive cost
    of the part's calls into it}); the second is a rough split (callgrind's per-object counts
    have no call context): an object the part calls through reads low, down to 0."""
    own = {}  # object -> own instructions
    entered = 0  # inclusive cost of calls from outside into the part
    on_behalf = {}  # outside object -> inclusive cost of calls from the part into it
    current = call_target = None
    pending = False
    for key, value in _callgrind_lines(text):
        if key == "cost":
            if pending:
                pending = False
                target = call_target if call_target is not None else current
                if not inside(current) and inside(target):
                    entered += value
                elif inside(current) and not inside(target):
                    on_behalf[target] = on_behalf.get(target, 0) + value
            else:
                own[current] = own.get(current, 0) + value
        elif key == "ob":
            current, call_target = value, None
        elif key == "cob":
            call_target = value
        elif key == "fn":
            call_target = None
        elif key == "calls":
            pending = True
    total = sum(own.values())
    part_own = sum(n for ob, n in own.items() if inside(ob))
    part = max(entered, part_own)
    outside = {ob: max(0, n - on_behalf.get(ob, 0)) for ob, n in own.items() if not inside(ob)}
    return total - part, outside


def presents(trace):
    """The times at which frames reached the screen when the swaps themselves are not seen: the
    image puts to the drawable that received the most of them (a software renderer presents each
    frame with one put; the GDI side of a program puts far fewer). Empty without puts."""
    counts = {}
    for _, drawable in trace.puts:
        counts[drawable] = counts.get(drawable, 0) + 1
    if not counts:
        return []
    busiest = max(counts, key=counts.get)
    return [time for time, drawable in trace.puts if drawable == busiest]


# Paced frames (a compositor's frame callbacks at swap interval 1): a frame that takes more than
# MISS_FACTOR refresh periods has missed at least one refresh.
MISS_FACTOR = 1.5


def refresh_period_us(outputs):
    """The refresh period of the first output that gives one, in microseconds, from sway's
    `get_outputs` reply (its current mode's refresh in millihertz); None when none does."""
    for output in outputs or []:
        refresh = (output.get("current_mode") or {}).get("refresh")
        if isinstance(refresh, (int, float)) and refresh > 0:
            return 1e9 / refresh
    return None


def missed_share(frame_us, period_us, factor=MISS_FACTOR):
    """The share of frames longer than `factor` refresh periods; None without frames."""
    if not frame_us:
        return None
    limit = factor * period_us
    return sum(1 for t in frame_us if t > limit) / len(frame_us)


def difference_over_rounds(differences):
    """The mean of per-round differences (second side less first, such as two missed shares) with
    its 95% Student's t interval; None below two rounds. Unlike a ratio it stays defined when
    both sides are 0."""
    values = [d for d in differences if d is not None]
    n = len(values)
    if n < 2:
        return None
    centre = statistics.fmean(values)
    half = _t_half(values)
    return Interval(centre, centre - half, centre + half, f"t over {n} rounds", values)
