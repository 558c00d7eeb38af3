"""Writes the example's figures into bench/README.md: the A/B run (the program against the
reference loop) and the A/A run (the reference loop against itself, the noise floor) side by side,
from the JSON files the two runs left in bench/example/. bench/regenerate_example.sh calls this;
by hand:

    python3 bench/example_table.py bench/example bench/README.md
"""

import argparse
import json
import os
import sys

BEGIN, END = "<!-- example figures: begin -->", "<!-- example figures: end -->"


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


def instruction_lines(example):
    """The per-frame ratio lines of the example's instruction counts, as they were printed."""
    try:
        with open(os.path.join(example, "instructions.txt")) as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    # The per-frame part comes before the start-up's, which has lines of the same form.
    ends = [i for i, line in enumerate(lines) if line.startswith("Start-up")]
    per_frame = lines[:ends[0]] if ends else lines
    return [line.strip() for line in per_frame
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
    if BEGIN not in text or END not in text:
        print(f"{args.readme}: no block marked {BEGIN} ... {END}", file=sys.stderr)
        return 1
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(args.readme, "w") as f:
        counts = instruction_lines(args.example)
        block = table(ab, aa)
        if counts:
            block += ("\n\nInstructions per frame (`instructions.txt`, callgrind on softpipe):\n\n"
                      + "\n".join(f"    {line}" for line in counts))
        f.write(f"{head}{BEGIN}\n{block}\n{END}{tail}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
