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
        ("commit", lambda run, size: (run["meta"]["commit"] or "-")[:12]),
    ]:
        size = next(iter(ab["sizes"]))
        rows.append(f"| {label} | {get(ab, size)} | {get(aa, size)} |")
    for size in ab["sizes"]:
        a, b = ab["sizes"][size], aa["sizes"].get(size)
        rows.append(f"| **{size}** verdict | {a['verdict']} | {b['verdict'] if b else '-'} |")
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
        f.write(f"{head}{BEGIN}\n{table(ab, aa)}\n{END}{tail}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
