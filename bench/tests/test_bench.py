"""The benchmark's own rules, on made-up runs: the order of the sides, contention, the rule that
one round gives no verdict, the A/A set-up, the direction of the ratios and the JSON's shape. A
fault here prints a verdict the measurements do not support."""

import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import types
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import bench  # noqa: E402
import bench_analysis as ba  # noqa: E402

SECOND = 1_000_000_000


def made_up_run(label, frame_us, seed, wait_share=0.0, seconds=3.0):
    """A run whose swaps come every `frame_us` (give or take 10%) for `seconds`, watched over
    that time, its threads having waited `wait_share` of it for a CPU."""
    rng = random.Random(seed)
    run = bench.Run(label, "604x422")
    now, swaps = 0, []
    while now < seconds * SECOND:
        now += round(frame_us * 1000 * rng.uniform(0.9, 1.1))
        swaps.append(now)
    run.swaps, run.end_ns, run.watched_ns = swaps, swaps[-1], round(seconds * SECOND)
    run.wait_ns = round(wait_share * run.watched_ns)
    run.exit_status = 0
    return run


def args_for(rounds, against_itself=False):
    return types.SimpleNamespace(rounds=rounds, warmup=0.5, seconds=3.0, noise=None,
                                 against_itself=against_itself, build=None, out=None)


def measured_rounds(sides, rounds, b_frame_us=1000.0, waits=None, sizes=("604x422", "1920x1080")):
    """{size: [Round]}: the first side's frames take 1 ms, the second's `b_frame_us`; `waits`
    gives {(size, round): wait share} for contended rounds."""
    (key_a, label_a, _), (key_b, label_b, _) = sides
    measured = {}
    for s, size in enumerate(sizes):
        measured[size] = []
        for index in range(1, rounds + 1):
            share = (waits or {}).get((size, index), 0.0)
            runs = {key_a: made_up_run(label_a, 1000.0, 100 * s + 2 * index, share),
                    key_b: made_up_run(label_b, b_frame_us, 100 * s + 2 * index + 1, share)}
            rnd = bench.Round(index, bench.order_of([key_a, key_b], index), runs)
            bench.settle(rnd, sides, round(0.5 * SECOND))
            measured[size].append(rnd)
    return measured


def judged(measured, rounds, sides=bench.AGAINST_PROGRAM, against_itself=False, load=0.1):
    """The report's JSON and text for made-up rounds, on a machine whose load average stays at
    `load` on 2 CPUs."""
    lines = []

    def say(text=""):
        lines.append(text)
    with mock.patch.object(bench.os, "getloadavg", return_value=(load, load, load)), \
            mock.patch.object(bench.os, "cpu_count", return_value=2), \
            mock.patch.object(bench, "machine_meta", return_value={"cores": 2}), \
            mock.patch.object(ba, "BOOTSTRAP_RESAMPLES", 200):  # one round's interval, quicker
        report, stored = bench.build_report(args_for(rounds, against_itself), sides, measured,
                                            [load], say)
    return report, stored, "\n".join(lines)


class Order(unittest.TestCase):
    def test_rounds_come_in_pairs_that_put_each_side_first_once(self):
        keys = ["reference", "program"]
        self.assertEqual(bench.order_of(keys, 1), keys)
        self.assertEqual(bench.order_of(keys, 2), keys[::-1])
        self.assertEqual(bench.ROUNDS % 2, 0)
        firsts = [bench.order_of(keys, i)[0] for i in range(1, bench.ROUNDS + 1)]
        self.assertEqual(firsts.count("reference"), firsts.count("program"))

    def test_a_steady_drift_cancels_over_the_pairs(self):
        # The machine slows by 1% per run: whichever side runs later reads slower. Over balanced
        # rounds the geometric mean of the ratios stays at 1; unbalanced, it would not.
        keys = ["reference", "program"]
        ratios = []
        for index in range(1, bench.ROUNDS + 1):
            order = bench.order_of(keys, index)
            rate = {key: 0.99 ** (2 * (index - 1) + order.index(key)) for key in keys}
            ratios.append(rate["program"] / rate["reference"])
        self.assertAlmostEqual(math.exp(sum(map(math.log, ratios)) / len(ratios)), 1.0,
                               places=9)


class Contention(unittest.TestCase):
    def test_a_round_waiting_beyond_the_share_is_marked(self):
        sides = bench.AGAINST_PROGRAM
        measured = measured_rounds(sides, 2, waits={("604x422", 2): 0.2}, sizes=("604x422",))
        quiet, busy = measured["604x422"]
        self.assertFalse(quiet.contended())
        self.assertTrue(busy.contended())
        self.assertAlmostEqual(busy.wait_share(), 0.2)
        busy.runs["program"].wait_ns = None  # no reading: not marked, but not quiet either
        self.assertIsNone(busy.wait_share())
        self.assertFalse(busy.contended())

    def test_one_contended_round_late_in_the_run_makes_every_size_inconclusive(self):
        sides = bench.AGAINST_PROGRAM
        # The program 10% slower in every round: "missed" at both sizes when nothing is wrong.
        clean = measured_rounds(sides, 4, b_frame_us=1100.0)
        report, _, text = judged(clean, 4)
        self.assertEqual([e["verdict"] for e in report["sizes"].values()], ["missed", "missed"])
        self.assertEqual(report["doubts"], [])
        # The same, with the last round of the last size contended.
        late = measured_rounds(sides, 4, b_frame_us=1100.0, waits={("1920x1080", 4): 0.3})
        report, _, text = judged(late, 4)
        for size, entry in report["sizes"].items():
            with self.subTest(size):
                self.assertEqual(entry["verdict"], "inconclusive")
                self.assertEqual(entry["verdicts"]["frame rate"], "inconclusive")
                self.assertIn("1 round(s) waited for a CPU", entry["inconclusive_because"][0])
        self.assertEqual(report["meta"]["contended_rounds"], 1)
        self.assertEqual([r["contended"] for r in report["sizes"]["1920x1080"]["rounds"]],
                         [False, False, False, True])
        # The text says what the JSON says, for each size.
        self.assertEqual(text.count("frame rate (goal: ratio >= 0.98) inconclusive"), 2)
        self.assertIn("Verdicts: 604x422 inconclusive; 1920x1080 inconclusive", text)

    def test_a_load_above_the_cores_makes_every_size_inconclusive(self):
        report, _, _ = judged(measured_rounds(bench.AGAINST_PROGRAM, 4, b_frame_us=1100.0), 4,
                              load=2.5)
        self.assertEqual({e["verdict"] for e in report["sizes"].values()}, {"inconclusive"})
        self.assertTrue(report["meta"]["loaded"])


class OneRound(unittest.TestCase):
    def test_one_round_prints_its_figures_and_no_verdict(self):
        sides = bench.AGAINST_PROGRAM
        report, _, text = judged(measured_rounds(sides, 1, b_frame_us=1300.0), 1)
        for entry in report["sizes"].values():
            self.assertEqual(entry["verdicts"], {"frame rate": "inconclusive",
                                                 "first frame": "inconclusive"})
            self.assertEqual(entry["inconclusive_because"], [ba.ONE_ROUND])
            rate = entry["ratios"]["mean_fps"]
            self.assertFalse(rate["over_rounds"])
            self.assertAlmostEqual(rate["value"], 1 / 1.3, delta=0.02)
        self.assertIn("inconclusive: one round cannot see run-to-run drift", text)

    def test_the_aa_run_gives_no_verdict_from_one_round_either(self):
        sides = bench.AGAINST_ITSELF
        report, _, _ = judged(measured_rounds(sides, 1), 1, sides, against_itself=True)
        self.assertEqual({e["verdict"] for e in report["sizes"].values()}, {"inconclusive"})
        # Rounds of the same loop: a verdict, and it is that they do not differ.
        report, _, _ = judged(measured_rounds(sides, 4), 4, sides, against_itself=True)
        self.assertEqual({e["verdict"] for e in report["sizes"].values()}, {"no difference"})


class AgainstItself(unittest.TestCase):
    def launches(self, sides, size, resize):
        """The (label, size, resized, kind) of every launch of two rounds."""
        calls = []

        def fake_run_one(tools, label, size, resize, seconds, workdir, tag, kind=None):
            calls.append((label, size, resize, kind))
            return made_up_run(label, 1000.0, len(calls))
        with mock.patch.object(bench, "run_one", fake_run_one):
            for index in (1, 2):
                bench.measure_round(None, sides, size, resize, index, args_for(2), "/nowhere")
        return calls

    def test_the_second_loop_is_launched_and_resized_as_the_program_is(self):
        for resize in (False, True):
            with self.subTest(resize=resize):
                ab = self.launches(bench.AGAINST_PROGRAM, "1920x1080", resize)
                aa = self.launches(bench.AGAINST_ITSELF, "1920x1080", resize)
                self.assertEqual(ab, [("reference", "1920x1080", False, "reference"),
                                      ("program", "1920x1080", resize, "program"),
                                      ("program", "1920x1080", resize, "program"),
                                      ("reference", "1920x1080", False, "reference")])
                # The same places, the second side a reference loop under its own label.
                self.assertEqual(aa, [(("reference B", s, r, "reference") if label == "program"
                                       else (label, s, r, k)) for label, s, r, k in ab])

    def test_the_second_loop_starts_at_its_default_size_when_resized(self):
        made = []

        class FakePopen:
            def __init__(self, command, **_):
                made.append(command)
                raise OSError("not launched")
        with tempfile.TemporaryDirectory() as build:
            # The build writes the caption the tools look for.
            with open(os.path.join(build, "tallivox_caption.txt"), "w", encoding="utf-8") as f:
                f.write("Tallivox\n")
            tools = bench.Tools(build, os.path.join(build, "tallivox"))
        with mock.patch.object(bench.subprocess, "Popen", FakePopen):
            for resize in (True, False):
                with self.assertRaises(OSError):
                    bench.run_one(tools, "reference B", "1920x1080", resize, 1.0, "/nowhere",
                                  "t", "reference")
        self.assertEqual(made[0][-1], tools.reference)
        self.assertEqual(made[1][-2:], [tools.reference, "1920x1080"])


class Direction(unittest.TestCase):
    def test_a_faster_second_side_reads_above_one_for_the_rate_and_below_for_frame_times(self):
        sides = bench.AGAINST_PROGRAM
        report, _, _ = judged(measured_rounds(sides, 4, b_frame_us=800.0), 4)
        for entry in report["sizes"].values():
            self.assertAlmostEqual(entry["ratios"]["mean_fps"]["value"], 1.25, delta=0.02)
            self.assertAlmostEqual(entry["ratios"]["p50_us"]["value"], 0.8, delta=0.03)
            self.assertEqual(entry["verdict"], "met")
            for record in entry["rounds"]:
                program, reference = record["sides"]["program"], record["sides"]["reference"]
                self.assertGreater(program["mean_fps"], reference["mean_fps"])


class Json(unittest.TestCase):
    def test_the_report_has_every_part_and_counts_rounds_from_one_everywhere(self):
        sides = bench.AGAINST_PROGRAM
        report, stored, _ = judged(measured_rounds(sides, 4, b_frame_us=1050.0), 4)
        json.dumps(report)  # nothing in it that JSON cannot hold
        json.dumps(stored)
        self.assertEqual(set(report), {"meta", "settings", "doubts", "sizes"})
        self.assertTrue(report["settings"]["balanced"])
        for (size, entry), series in zip(report["sizes"].items(), stored["series"]):
            with self.subTest(size):
                self.assertLessEqual({"rounds", "pooled", "ratios", "first_frame_ratio", "verdict",
                                      "verdicts", "inconclusive_because", "steady_noise",
                                      "unsteady_windows", "plotted_round"}, set(entry))
                self.assertEqual([r["round"] for r in entry["rounds"]], [1, 2, 3, 4])
                self.assertEqual([r["order"][0] for r in entry["rounds"]],
                                 ["reference", "program"] * 2)
                for record in entry["rounds"]:
                    for figures in record["sides"].values():
                        self.assertLessEqual({"frames", "span_s", "p50_us", "p99_us", "mean_fps",
                                              "cpu_wait_ms", "halves_ratio", "unsteady"},
                                             set(figures))
                self.assertEqual(set(entry["ratios"]), {"mean_fps", "p50_us", "p99_us"})
                # Both files name the same round, counted from 1: the one of the median ratio.
                self.assertEqual(series["plotted_round"], entry["plotted_round"])
                rates = [r["sides"]["program"]["mean_fps"] / r["sides"]["reference"]["mean_fps"]
                         for r in entry["rounds"]]
                lower_middle = sorted(rates)[(len(rates) - 1) // 2]
                self.assertEqual(rates.index(lower_middle) + 1, entry["plotted_round"])
                self.assertIn(f"round {entry['plotted_round']} of 4", series["why"])

    def test_unsteady_windows_are_flagged_against_the_aa_noise(self):
        sides = bench.AGAINST_PROGRAM
        measured = measured_rounds(sides, 2, sizes=("604x422",))
        # The program's first round slows down halfway through its steady window.
        run = measured["604x422"][0].runs["program"]
        middle = run.swaps[len(run.swaps) // 2]
        run.swaps = [t if t <= middle else middle + (t - middle) * 2 for t in run.swaps]
        run.end_ns = run.swaps[-1]
        bench.settle(measured["604x422"][0], sides, round(0.5 * SECOND))
        lines = []
        entry, _ = bench.summarise(lambda text="": lines.append(text), "604x422",
                                   measured["604x422"], sides, args_for(2), [],
                                   ba.steady_noise([1.05, 0.95]))
        flags = [[r["sides"][k]["unsteady"] for k in ("reference", "program")]
                 for r in entry["rounds"]]
        self.assertEqual(flags, [[False, True], [False, False]])
        self.assertEqual(entry["unsteady_windows"], 1)
        self.assertIn("steady state: 1 window(s)", "\n".join(lines))
        # Without an A/A noise nothing is flagged, and the report says it was not checked.
        lines = []
        entry, _ = bench.summarise(lambda text="": lines.append(text), "604x422",
                                   measured["604x422"], sides, args_for(2), [], None)
        self.assertEqual(entry["unsteady_windows"], 0)
        self.assertIn("not checked", "\n".join(lines))


class WaylandMissedRefreshes(unittest.TestCase):
    """Interval 1 on Wayland: the verdict on the program's missed refreshes against the loop's."""

    def judge(self, program_frame_us, doubted=False):
        import wayland  # noqa: E402 (its sway helper is found beside the end-to-end tests)
        measured = measured_rounds(wayland.SIDES, 4, b_frame_us=program_frame_us,
                                   sizes=("604x422",))["604x422"]
        lines = []
        # A refresh of 1 ms: the loop's frames (1 ms, give or take 10%) never miss it.
        return wayland.summarise_misses(lines.append, measured, 1000.0, doubted), lines

    def test_a_program_that_waits_two_refreshes_misses_and_an_even_one_meets(self):
        slow, lines = self.judge(2000.0)
        self.assertEqual(slow["pooled"]["reference"], 0.0)
        self.assertEqual(slow["pooled"]["program"], 1.0)
        self.assertAlmostEqual(slow["difference"]["value"], 1.0)
        self.assertEqual(slow["verdict"], "missed")
        self.assertIn("round 4", "\n".join(lines))
        even, _ = self.judge(1000.0)
        self.assertEqual(even["difference"]["value"], 0.0)
        self.assertEqual(even["verdict"], "met")
        doubted, _ = self.judge(1000.0, doubted=True)
        self.assertEqual(doubted["verdict"], "inconclusive")


class ExamplePage(unittest.TestCase):
    """bench/README.md's example blocks are what example_table.py makes of bench/example/: a
    figure edited by hand, or files regenerated without the page, shows here."""

    BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

    def make_page(self, page):
        return subprocess.run([sys.executable, os.path.join(self.BENCH, "example_table.py"),
                               os.path.join(self.BENCH, "example"), page],
                              capture_output=True, text=True, timeout=60)

    def test_the_page_holds_what_the_committed_files_give(self):
        readme = os.path.join(self.BENCH, "README.md")
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "README.md")
            shutil.copy(readme, page)
            done = self.make_page(page)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(page) as made, open(readme) as committed:
                self.assertEqual(made.read(), committed.read(),
                                 "run bench/example_table.py bench/example bench/README.md")

    def test_a_page_without_the_wayland_block_is_refused(self):
        with open(os.path.join(self.BENCH, "README.md")) as f:
            text = f.read().replace("<!-- wayland example figures: end -->", "")
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "README.md")
            with open(page, "w") as f:
                f.write(text)
            done = self.make_page(page)
            self.assertEqual(done.returncode, 1)
            self.assertIn("wayland example figures", done.stderr)
            with open(page) as f:
                self.assertEqual(f.read(), text, "the page was written although it was refused")


if __name__ == "__main__":
    unittest.main()
