"""Draws the benchmark's frame-time plots from the frame times a run saved (frame-times.json or
windows-frame-times.json in bench/results/): for each series, the frame time of every frame of
both sides over the run on one axis, and the two distributions as empirical CDFs on a log time
axis. bench.py and bench_win32.py call this after their rounds; it can also be run by hand:

    python3 bench/plots.py bench/results/frame-times.json
"""

import argparse
import json
import os
import sys

COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#8c564b"]


def save_data(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f)


def side_data(label, swaps_ns, start_ns, frames, marks=()):
    """One side of a plotted round: frame end times in seconds from `start_ns` and frame times in
    milliseconds, the frames the figures were read over (indices into the swaps) and marks
    (label, time_ns)."""
    return {
        "label": label,
        "t_s": [(t - start_ns) / 1e9 for t in swaps_ns[1:]],
        "frame_ms": [(b - a) / 1e6 for a, b in zip(swaps_ns, swaps_ns[1:])],
        "frames": list(frames) if frames else None,
        "marks": [{"label": text, "t_s": (t - start_ns) / 1e9} for text, t in marks
                  if t is not None],
    }


def _measured(side):
    """The frame times of the frames the figures were read over (all of them without a range)."""
    if not side["frames"]:
        return side["frame_ms"]
    first, last = side["frames"]
    return side["frame_ms"][first:last]


def draw(data, out_dir):
    """Writes two PNG files per series to out_dir; returns their paths. Needs matplotlib."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    written = []
    for series in data["series"]:
        name = series["name"]
        heading = f"{data['title']}: {series['caption']}"
        where = f"{data['where']}; {data['when']}"

        fig, ax = plt.subplots(figsize=(13, 5.5), dpi=100)
        for colour, side in zip(COLOURS, series["sides"]):
            ax.plot(side["t_s"], side["frame_ms"], lw=0.6, alpha=0.8, color=colour,
                    label=side["label"])
            if side["frames"]:
                first, last = side["frames"]
                times = side["t_s"]
                if first < len(times) and last - 1 < len(times):
                    ax.axvspan(times[first], times[last - 1], color=colour, alpha=0.05)
            for mark in side["marks"]:
                ax.axvline(mark["t_s"], color=colour, ls="--", lw=1)
                ax.annotate(mark["label"], (mark["t_s"], 1), xycoords=("data", "axes fraction"),
                            xytext=(3, -12), textcoords="offset points", color=colour,
                            fontsize=9)
        ax.set_yscale("log")
        ax.set_xlabel("time since launch (s)")
        ax.set_ylabel("frame time (ms, swap to swap, log scale)")
        ax.set_title(f"{heading}\nframe time over the run (shaded: the frames the figures "
                     f"are read over)\n{where}", fontsize=10)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
        fig.tight_layout()
        path = os.path.join(out_dir, f"{data['prefix']}{name}-frame-times.png")
        fig.savefig(path)
        plt.close(fig)
        written.append(path)

        fig, ax = plt.subplots(figsize=(13, 5.5), dpi=100)
        for colour, side in zip(COLOURS, series["sides"]):
            times = sorted(_measured(side))
            if not times:
                continue
            n = len(times)
            fraction = [(i + 1) / n for i in range(n)]
            p50, p99 = times[(n - 1) // 2], times[min(n - 1, int(0.99 * (n - 1)))]
            ax.step(times, fraction, where="post", color=colour,
                    label=f"{side['label']}\n{n} frames, p50 {p50:.2f} ms, p99 {p99:.2f} ms")
        ax.set_xscale("log")
        ax.set_ylim(0, 1.01)
        ax.set_xlabel("frame time (ms, log scale)")
        ax.set_ylabel("share of frames at most this long")
        ax.set_title(f"{heading}\ndistribution of frame times over the same frame numbers "
                     f"(empirical CDF; a curve to the right or a longer tail is slower)\n{where}",
                     fontsize=10)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9)
        fig.tight_layout()
        path = os.path.join(out_dir, f"{data['prefix']}{name}-distribution.png")
        fig.savefig(path)
        plt.close(fig)
        written.append(path)
    return written


def draw_or_explain(data, out_dir, say):
    """Draws the plots and names them, or says why there are none (matplotlib missing)."""
    try:
        paths = draw(data, out_dir)
    except ImportError as error:
        say(f"No plots: {error} (scripts/setup.sh installs python3-matplotlib).")
        return []
    say("Plots: " + ", ".join(os.path.relpath(path) for path in paths))
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", help="frame-times JSON written by a benchmark run")
    parser.add_argument("--out", help="folder for the PNG files (default: beside the data)")
    args = parser.parse_args()
    with open(args.data) as f:
        data = json.load(f)
    draw_or_explain(data, args.out or os.path.dirname(os.path.abspath(args.data)), print)


if __name__ == "__main__":
    sys.exit(main())
