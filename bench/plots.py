"""Draws the benchmark's frame-time plots from the frame times a run stored
(bench/results/latest-frame-times.json.gz, against-itself-frame-times.json.gz,
windows-latest-frame-times.json.gz): for each window size, the frame time of every frame of each
side over one round (the dropped warm-up and the steady-state window marked), and the
distribution of the steady-state frame times of all rounds pooled as a survival curve (the share
of frames longer than a time) on log axes, so the tail shows. Legends give each curve's frames, the
time they span and the report's own percentiles. bench.py and bench_win32.py call this after their
rounds; it can also be run by hand, also for another round:

    python3 bench/plots.py bench/results/latest-frame-times.json.gz [--round N]
"""

import argparse
import gzip
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_analysis as ba  # noqa: E402

COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#8c564b"]


def load(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        return json.load(f)


def _ms(value_us):
    return "-" if value_us is None else f"{value_us / 1000:.2f}"


def legend(label, figures, pooled_rounds=None):
    """A curve's label: n, span and the report's percentiles (a tail the sample cannot carry
    shows as "-")."""
    where = ("" if not pooled_rounds else " (its one round)" if pooled_rounds == 1 else
             f" ({pooled_rounds} rounds pooled)")
    return (f"{label}{where}\nn {figures['frames']} frames over {figures['span_s']:.2f} s, "
            f"mean {figures['mean_fps']:.0f} fps\np50 {_ms(figures['p50_us'])}, "
            f"p99 {_ms(figures['p99_us'])}, p99.9 {_ms(figures['p999_us'])} ms")


def draw(data, out_dir, round_index=None):
    """Writes two PNG files per series to out_dir; returns their paths. Needs matplotlib."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    written = []
    for series in data["series"]:
        name, labels = series["name"], series["labels"]
        heading = f"{data['title']}: {series['caption']}"
        where = f"{data['where']}; {data['when']}"
        index = (series["plotted_round"] if round_index is None else round_index) - 1
        why = series["why"] if round_index is None else (
            f"round {index + 1} of {len(series['rounds'])}, as asked")
        runs = series["rounds"][index]

        fig, ax = plt.subplots(figsize=(13, 5.5), dpi=100)
        for colour, key in zip(COLOURS, labels):
            run = runs[key]
            swaps_s = [t / 1e9 for t in ba.decode_times(run["swaps_us"])]
            times, frame_ms = swaps_s[1:], [(b - a) * 1e3 for a, b in zip(swaps_s, swaps_s[1:])]
            figures = run["figures"]
            ax.plot(times, frame_ms, lw=0.6, alpha=0.8, color=colour,
                    label=legend(labels[key], figures) if figures.get("frames") else labels[key])
            warm = run["warmup_s"]
            ax.axvspan(warm[0], warm[1], color="0.5", alpha=0.12, hatch="//", lw=0)
            if run["window"]:
                first, last = run["window"]
                ax.axvspan(swaps_s[first], swaps_s[last], color=colour, alpha=0.06)
            for mark in run["marks"]:
                ax.axvline(mark["t_s"], color=colour, ls="--", lw=1)
                ax.annotate(mark["label"], (mark["t_s"], 1), xycoords=("data", "axes fraction"),
                            xytext=(3, -12), textcoords="offset points", color=colour,
                            fontsize=9)
        ax.set_yscale("log")
        ax.set_xlabel("time since launch (s)")
        ax.set_ylabel("frame time (ms, swap to swap, log scale)")
        ax.set_title(f"{heading}\n{why}\nhatched grey: the warm-up dropped; shaded: the "
                     f"steady-state window the figures are read over\n{where}", fontsize=10)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
        fig.tight_layout()
        path = os.path.join(out_dir, f"{data['prefix']}{name}-frame-times.png")
        fig.savefig(path)
        plt.close(fig)
        written.append(path)

        fig, ax = plt.subplots(figsize=(13, 5.5), dpi=100)
        for colour, key in zip(COLOURS, labels):
            pooled = []
            for run in series["rounds"]:
                if not run[key]["window"]:
                    continue
                first, last = run[key]["window"]
                swaps = ba.decode_times(run[key]["swaps_us"])[first:last + 1]
                pooled += ba.frame_times_us(swaps)
            if not pooled:
                continue
            ordered = sorted(t / 1e3 for t in pooled)
            n = len(ordered)
            # Share of frames at least as long as each time: from 1 down to 1/n at the longest.
            ax.step(ordered, [(n - i) / n for i in range(n)], where="post",
                    color=colour, label=legend(labels[key], series["pooled"][key],
                                               len(series["rounds"])))
            figures = series["pooled"][key]
            for p, style in ((50, ":"), (99, "--"), (99.9, "-.")):
                value = figures[ba.percentile_key(p)]
                if value is not None:
                    ax.axvline(value / 1e3, color=colour, ls=style, lw=0.8, alpha=0.7)
            ax.axhline(1 / n, color=colour, lw=0.5, alpha=0.4)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("frame time (ms, log scale)")
        ax.set_ylabel("share of frames this long or longer (log scale)")
        ax.set_title(f"{heading}\nsteady-state frame times of all rounds pooled, as survival "
                     f"curves: further right or higher is slower, the tail is the lower right\n"
                     f"vertical lines: p50 dotted, p99 dashed, p99.9 dash-dot (where the sample "
                     f"carries it); thin horizontal line: 1/n\n{where}", fontsize=10)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
        fig.tight_layout()
        path = os.path.join(out_dir, f"{data['prefix']}{name}-distribution.png")
        fig.savefig(path)
        plt.close(fig)
        written.append(path)
    return written


def draw_or_explain(data, out_dir, say, round_index=None):
    """Draws the plots and names them, or says why there are none (matplotlib missing)."""
    try:
        paths = draw(data, out_dir, round_index)
    except ImportError as error:
        say(f"No plots: {error} (scripts/setup.sh installs python3-matplotlib).")
        return []
    say("Plots: " + ", ".join(os.path.relpath(path) for path in paths))
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", help="frame times stored by a benchmark run")
    parser.add_argument("--round", type=int, help="plot this round (from 1) over the run")
    parser.add_argument("--out", help="folder for the PNG files (default: beside the data)")
    args = parser.parse_args()
    draw_or_explain(load(args.data), args.out or os.path.dirname(os.path.abspath(args.data)),
                    print, args.round)


if __name__ == "__main__":
    sys.exit(main())
