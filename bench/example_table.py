"""Writes the example's figures into bench/README.md: the A/B run (the program against the
reference loop) and the A/A run (the reference loop against itself, the noise floor) side by side,
from the JSON files the two runs left in bench/example/, and the Wayland run (wayland.json) in a
block of its own. bench/regenerate_example.sh calls this; by hand:

    python3 bench/example_table.py bench/example bench/README.md
"""

import argparse
import json
import os
import sys

BEGIN, END = "<!-- example figures: begin -->", "<!-- example figures: end -->"
WAYLAND_BEGIN = "<!-- wayland example figures: begin -->"
WAYLAND_END = "<!-- wayland example figures: end -->"


def _ms(value_us):
    return "-" if value_us is None else f"{value_us / 1000:.2f}"


def _interval(entry):
    if entry is None:
        return "-"
    return f"{entry['value']:.3f} [{entry['low']:.3f}..{entry['high']:.3f}]"


def _side(figures):
    if figures is None:
        return "-"
    return (f"{figures['frames']} frames / {figures['span_s']:.1f} s; p50 {_ms(figures['p50_us'])}"
            f", p99 {_ms(figures['p99_us'])}, p99.9 {_ms(figures['p999_us'])} ms")


def _rounds(entry):
    """The per-round mean-rate ratios, smallest..largest."""
    values = ((entry.get("ratios") or {}).get("mean_fps") or {}).get("rounds") or []
    return f"{min(values):.3f}..{max(values):.3f} ({len(values)} rounds)" if values else "-"


def _meta(run, key, form="{}"):
    value = run["meta"].get(key)
    return "-" if value is None else form.format(value)


def instruction_lines(path):
    """The per-frame lines of the instruction counts in a report, as they were printed."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    starts = [i for i, line in enumerate(lines) if line.startswith("Instructions per frame")]
    if not starts:
        return []
    lines = lines[starts[0] + 1:]
    # The start-up's part follows, with lines of the same form.
    ends = [i for i, line in enumerate(lines) if not line.startswith("  ")]
    lines = lines[:ends[0]] if ends else lines
    return [line.strip() for line in lines
            if line.strip().startswith(("ratio program/reference", "outside the renderer",
                                        "reference ", "program "))]


def table(ab, aa):
    """Markdown: per window size, the A/B and A/A figures in two columns."""
    rows = ["| | A/B: program / reference | A/A: reference B / reference (noise floor) |",
            "|---|---|---|"]
    for run in (ab, aa):
        run["keys"] = list(next(iter(run["sizes"].values()))["pooled"])
    for label, get in [
        ("taken", lambda run, size: f"{run['meta']['date']}, load average up to "
                                    f"{run['meta']['load_max_1min']:.2f} on "
                                    f"{run['meta']['cores']} CPUs"),
        ("load average before", lambda run, size: _meta(run, "load_before",
                                                           "{0[0]:.2f}")),
        ("contended rounds (CPU wait above 5% of the span)",
         lambda run, size: _meta(run, "contended_rounds")),
        ("commit", lambda run, size: (run["meta"]["commit"] or "-")[:12]),
        ("build", lambda run, size: f"{_meta(run, 'build_type')}, {_meta(run, 'compiler')}"),
        ("renderer", lambda run, size: f"{_meta(run, 'renderer')}, Mesa {_meta(run, 'mesa')}, "
                                       f"Xvfb {_meta(run, 'x_server')}"),
    ]:
        size = next(iter(ab["sizes"]))
        rows.append(f"| {label} | {get(ab, size)} | {get(aa, size)} |")
    for size in ab["sizes"]:
        a, b = ab["sizes"][size], aa["sizes"].get(size)
        rows.append(f"| **{size}** verdict | {a['verdict']} | {b['verdict'] if b else '-'} |")
        because = ["; ".join((entry or {}).get("inconclusive_because") or []) or "-"
                   for entry in (a, b)]
        rows.append(f"| inconclusive because | {because[0]} | {because[1]} |")
        rows.append(f"| per-round rate ratios | {_rounds(a)} | {_rounds(b) if b else '-'} |")
        rows.append(f"| unsteady windows (halves apart by more than the A/A noise) | "
                    f"{a.get('unsteady_windows', '-')} | "
                    f"{(b or {}).get('unsteady_windows', '-')} |")
        for name, text in [("mean_fps", "mean rate ratio [95%]"), ("p50_us", "p50 ratio [95%]"),
                           ("p99_us", "p99 ratio [95%]")]:
            rows.append(f"| {text} | {_interval(a['ratios'][name])} | "
                        f"{_interval(b['ratios'][name]) if b else '-'} |")
        for index, role in ((0, "reference, pooled"), (1, "other side, pooled")):
            cells = []
            for run, entry in ((ab, a), (aa, b)):
                key = run["keys"][index]
                cells.append(f"{key}: {_side(entry['pooled'][key])}" if entry else "-")
            rows.append(f"| {role} | {cells[0]} | {cells[1]} |")
        rows.append(f"| survival plot | ![A/B {size}]({size}-distribution.png) "
                    f"| ![A/A {size}](against-itself-{size}-distribution.png) |".replace(
                        "](", "](example/"))
    return "\n".join(rows)


def _percent(share):
    return "-" if share is None else f"{100 * share:.2f}%"


def _pooled_rate(figures):
    return (f"{figures['mean_fps']:.1f} fps, {_ms(figures['p50_us'])} / {_ms(figures['p99_us'])}"
            f" ms")


def _pooled_zero(figures):
    return (f"{figures['frames']} frames over {figures['span_s']:.1f} s; p50 "
            f"{_ms(figures['p50_us'])}, p99 {_ms(figures['p99_us'])}, p99.9 "
            f"{_ms(figures['p999_us'])} ms; {figures['mean_fps']:.0f} fps")


def wayland_table(run, counts):
    """Markdown: the Wayland run, the bare loop and the program in two columns, both intervals,
    and the instruction lines of its report."""
    meta = run["meta"]
    one, zero = run["intervals"]["1"], run["intervals"]["0"]
    missed = one["missed_refreshes"]
    late_ms = 1000 * missed["miss_factor"] / missed["refresh_hz"]
    both = f"{run['settings']['size']}, headless {_meta(run, 'compositor')} at " \
           f"{meta['refresh_hz']:.2f} Hz"
    rows = [f"| {both} | bare loop | program |", "|---|---|---|"]

    def row(label, loop, program):
        rows.append(f"| {label} | {loop} | {program} |")

    row("taken", f"{meta['date']}, load average up to {meta['load_max_1min']:.2f} on "
                 f"{meta['cores']} CPUs; {_meta(run, 'contended_rounds')} contended rounds", "")
    row("commit, build", f"{(meta.get('commit') or '-')[:12]}; {_meta(run, 'build_type')}, "
                         f"{_meta(run, 'compiler')}", "")
    row("renderer, compositor", f"Mesa {_meta(run, 'mesa')} ({_meta(run, 'renderer_threads')}); "
                                f"sway {_meta(run, 'sway')}", "")
    for name, entry in (("interval 1", one), ("interval 0", zero)):
        because = "; ".join(entry.get("inconclusive_because") or []) or "-"
        row(f"{name}: inconclusive because", because, "")
    pooled = missed["pooled"]
    frames = {side: one["pooled"][side]["frames"] for side in ("reference", "program")}
    spans = {side: one["pooled"][side]["span_s"] for side in ("reference", "program")}
    row(f"interval 1: frames missing the refresh (above {late_ms:.2f} ms), pooled",
        *(f"{_percent(pooled[side])} of {frames[side]} frames over {spans[side]:.1f} s"
          for side in ("reference", "program")))
    row("interval 1: per round",
        *(", ".join(_percent(r[side]) for r in missed["rounds"]) for side in ("reference",
                                                                             "program")))
    difference = missed["difference"]
    row(f"interval 1: program less bare loop [95%], {len(missed['rounds'])} rounds", "",
        f"{difference['value']:+.4f} [{difference['low']:+.4f}..{difference['high']:+.4f}]; "
        f"goal <= +{missed['margin']}: {missed['verdict']}" if difference else
        f"-; {missed['verdict']}")
    row("interval 1: mean rate, p50 / p99 frame time",
        *(_pooled_rate(one["pooled"][side]) for side in ("reference", "program")))
    for name, entry in (("interval 1", one), ("interval 0", zero)):
        row(f"{name}: rate ratio program / loop [95%]", "",
            f"{_interval(entry['ratios']['mean_fps'])}: {entry['verdicts']['frame rate']}")
        row(f"{name}: per-round rate ratios", "", _rounds(entry))
    row("interval 0: pooled", *(_pooled_zero(zero["pooled"][side])
                                for side in ("reference", "program")))
    row("interval 0: p50 / p99 ratio [95%]", "",
        f"{_interval(zero['ratios']['p50_us'])} / {_interval(zero['ratios']['p99_us'])}")
    size = run["settings"]["size"]
    row("survival plots", f"![interval 1](example/wayland-{size}-interval1-distribution.png)",
        f"![interval 0](example/wayland-{size}-interval0-distribution.png)")
    if counts:
        rows += ["", "Instructions per frame on Wayland (`wayland.txt`, callgrind on softpipe, "
                 "interval 1; the reference is the bare loop):", ""]
        rows += [f"    {line}" for line in counts]
    return "\n".join(rows)


def replace_block(text, begin, end, block, page):
    """The page with the block between the two markers replaced; None where a marker is missing."""
    if begin not in text or end not in text:
        print(f"{page}: no block marked {begin} ... {end}", file=sys.stderr)
        return None
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    return f"{head}{begin}\n{block}\n{end}{tail}"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("example", help="folder with latest.json and against-itself.json")
    parser.add_argument("readme", help="the page whose marked block is replaced")
    args = parser.parse_args()
    with open(os.path.join(args.example, "latest.json")) as f:
        ab = json.load(f)
    with open(os.path.join(args.example, "against-itself.json")) as f:
        aa = json.load(f)
    with open(args.readme) as f:
        text = f.read()
    counts = instruction_lines(os.path.join(args.example, "instructions.txt"))
    block = table(ab, aa)
    if counts:
        block += ("\n\nInstructions per frame (`instructions.txt`, callgrind on softpipe):\n\n"
                  + "\n".join(f"    {line}" for line in counts))
    text = replace_block(text, BEGIN, END, block, args.readme)
    if text is None:
        return 1
    wayland = os.path.join(args.example, "wayland.json")
    if os.path.exists(wayland):
        with open(wayland) as f:
            block = wayland_table(json.load(f),
                                  instruction_lines(os.path.join(args.example, "wayland.txt")))
        text = replace_block(text, WAYLAND_BEGIN, WAYLAND_END, block, args.readme)
        if text is None:
            return 1
    with open(args.readme, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
