"""The benchmark's arithmetic on traces and captions: a fault here prints wrong figures."""

import math
import os
import random
import statistics
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import bench_analysis as ba  # noqa: E402

CAPTION = "Measured program"
SECOND = 1_000_000_000
WINDOW = 0x400001


def caption(fps):
    return f"{CAPTION}. FPS: {fps}"


def frames_with_captions(intervals, start=0):
    """A program's titles and swaps: for each (frames, seconds) interval, frames evenly spread,
    the closing frame setting its caption just before its swap, as the program's draw does."""
    titles, swaps, now = [], [], start
    for frames, seconds in intervals:
        step = seconds * SECOND // frames
        for i in range(1, frames + 1):
            now += step
            if i == frames:
                titles.append((now, "N", WINDOW, caption(round(frames / seconds))))
            swaps.append(now + 1000)
    return titles, swaps


class CaptionVsSwaps(unittest.TestCase):
    def test_each_interval_after_the_first_counts_its_own_frames(self):
        titles, swaps = frames_with_captions([(50, 1), (120, 1), (300, 2), (90, 1)])
        pairs = ba.caption_vs_swaps(titles, swaps)
        self.assertEqual([fps for fps, _ in pairs], [120, 150, 90])
        for fps, rate in pairs:
            self.assertAlmostEqual(rate, fps, delta=fps * 0.001)
        self.assertLess(ba.worst_deviation(pairs), 0.001)

    def test_a_caption_that_overstates_the_swaps_shows_as_a_deviation(self):
        titles, swaps = frames_with_captions([(100, 1), (100, 1)])
        time, how, window, _ = titles[1]
        titles[1] = (time, how, window, caption(110))
        self.assertAlmostEqual(ba.worst_deviation(ba.caption_vs_swaps(titles, swaps)),
                               10 / 110, places=3)

    def test_the_net_wm_name_series_is_used_when_both_names_are_set(self):
        titles, swaps = frames_with_captions([(100, 1), (200, 1)])
        doubled = []
        for time, _, window, text in titles:
            doubled += [(time, "N", window, text), (time + 10, "W", window, text)]
        self.assertEqual(ba.caption_vs_swaps(doubled, swaps), ba.caption_vs_swaps(titles, swaps))
        only_wm = [(time, "W", window, text) for time, _, window, text in titles]
        self.assertEqual(len(ba.caption_vs_swaps(only_wm, swaps)), 1)

    def test_titles_of_other_windows_are_left_out(self):
        titles, swaps = frames_with_captions([(100, 1), (200, 1), (300, 1)])
        # A child window of the program gets an empty title, and another window a rate-like one
        # later; neither may cut an interval of the main window's series.
        mixed = [(1, "N", 0x500001, "")] + titles[:2] + [(titles[1][0] + 5, "N", 0x500002,
                                                          caption(5))] + titles[2:]
        self.assertEqual(ba.caption_vs_swaps(mixed, swaps), ba.caption_vs_swaps(titles, swaps))

    def test_captions_without_a_rate_open_no_interval(self):
        titles, swaps = frames_with_captions([(100, 1), (200, 1)])
        titles.insert(0, (0, "N", WINDOW, CAPTION))
        self.assertEqual(len(ba.caption_vs_swaps(titles, swaps)), 1)
        self.assertIsNone(ba.worst_deviation([]))


class Rates(unittest.TestCase):
    def test_program_rates_skip_the_interval_that_began_outside_the_watch(self):
        cases = [
            # (name, initial title, changes, resized, expected)
            ("first interval closes while watched", CAPTION, [10, 20, 30], False, [20, 30]),
            ("first interval closed before watching", caption(10), [20, 30], False, [20, 30]),
            ("resized: the first change spans the resize", caption(10), [20, 30, 40], True,
             [30, 40]),
            ("nothing changed", CAPTION, [], False, []),
        ]
        for name, initial, changes, resized, expected in cases:
            with self.subTest(name):
                events = [(0, initial)] + [(i + 1, caption(f)) for i, f in enumerate(changes)]
                self.assertEqual(ba.program_rates(events, resized), expected)

    def test_watch_lines_keep_titles_with_spaces(self):
        events = ba.parse_watch(f"12 {CAPTION}\n34 {caption(7)}\n")
        self.assertEqual(events, [(12, CAPTION), (34, caption(7))])
        self.assertEqual(ba.caption_fps(events[1][1]), 7)
        self.assertIsNone(ba.caption_fps(events[0][1]))

    def test_reference_output_drops_its_first_interval(self):
        rates, first_swap, frames = ba.reference_output(
            "first_swap_ms 120.5\nfps 900\nfps 1000\nfps 1010\nframes 2950\n")
        self.assertEqual(rates, [1000, 1010])
        self.assertEqual(first_swap, 120.5)
        self.assertEqual(frames, 2950)


class TraceFile(unittest.TestCase):
    def test_parse_trace_and_first_frame(self):
        text = ("launch_ns 1000000\nload_ns 3000000\nexit_ns 90000000\n"
                "swaps 2 dropped 0\ns 51000000\ns 52000000\n"
                f"titles 2 dropped 1\nt 40000000 N 0x400001 {CAPTION}\n"
                "t 50000000 W 0x1e00002 a b  c\nt 60000000 N 0x1e00002 \n")
        trace = ba.parse_trace(text)
        self.assertEqual(trace.swaps, [51000000, 52000000])
        self.assertEqual(trace.titles, [(40000000, "N", 0x400001, CAPTION),
                                        (50000000, "W", 0x1e00002, "a b  c"),
                                        (60000000, "N", 0x1e00002, "")])
        self.assertEqual(trace.dropped_titles, 1)
        self.assertEqual(ba.first_frame_ms(trace), 50.0)
        # Without a launch time the shim's load time is the start.
        trace.launch_ns = None
        self.assertEqual(ba.first_frame_ms(trace), 48.0)
        trace.swaps = []
        self.assertIsNone(ba.first_frame_ms(trace))

    def test_unset_launch_time_is_none(self):
        self.assertIsNone(ba.parse_trace("launch_ns -1\nload_ns 5\n").launch_ns)

    def test_cpu_seconds_reads_past_a_command_name_with_spaces_and_parentheses(self):
        # pid (comm) state ppid ... utime (14th field) stime (15th field) ...
        stat = "4242 (odd (name) x) R 1 4242 4242 0 -1 4194304 100 0 0 0 250 130 0 0 20 0 5\n"
        self.assertEqual(ba.cpu_seconds(stat, 100), 3.8)

    def test_swaps_between_is_open_at_the_start_and_closed_at_the_end(self):
        self.assertEqual(ba.swaps_between([10, 20, 30, 40], 10, 30), 2)

    def test_vm_hwm_and_median(self):
        self.assertEqual(ba.vm_hwm_kb("Name:\tx\nVmHWM:\t   86932 kB\nVmRSS:\t 1 kB\n"), 86932)
        self.assertIsNone(ba.vm_hwm_kb("Name:\tx\n"))
        self.assertEqual(ba.median([3, None, 1, 2]), 2)
        self.assertIsNone(ba.median([None]))


class Callgrind(unittest.TestCase):
    DUMP = ("# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\npid: 4242\n"
            "cmd:  ./reference_loop 604x422\npart: 1\n\ndesc: I1 cache: \n"
            "events: Ir Dr\nsummary: 312 45\n\nfl=(1) a.c\nfn=(1) main\n3 300 40\n"
            "totals: 300 40\n")

    def test_the_summary_gives_each_event(self):
        self.assertEqual(ba.callgrind_events(self.DUMP), {"Ir": 312, "Dr": 45})

    def test_a_dump_without_a_complete_summary_gives_none(self):
        for broken in [self.DUMP.replace("summary: 312 45\n", ""),
                       self.DUMP.replace("events: Ir Dr\n", ""),
                       self.DUMP.replace("summary: 312 45", "summary: 312")]:
            with self.subTest(broken):
                self.assertIsNone(ba.callgrind_events(broken))
    def test_own_costs_charge_library_calls_to_their_caller_and_not_above(self):
        # main (program) calls Setup (program), which calls glXCreateContext (libGL) for 500 and
        # itself costs 7; main costs 3 itself and calls puts (libc) for 20.
        dump = ("events: Ir\n"
                "ob=(1) /b/tallivox\nfl=(1) a.cpp\nfn=(1) main\n"
                "10 3\n"
                "cfn=(2) Setup\ncalls=1 20\n11 507\n"
                "cob=(2) /lib/libc.so\ncfn=(3) puts\ncalls=1 0\n12 20\n"
                "fn=(2)\n"
                "20 7\n"
                "cob=(3) /lib/libGL.so\ncfn=(4) glXCreateContext\ncalls=1 0\n21 500\n"
                "fn=(5) (below main)\ncob=(2)\ncfn=(6) __libc_start_main\ncalls=1 0\n"
                "1 530\n"
                "ob=(3)\nfn=(4)\n0 500\n")
        self.assertEqual(ba.callgrind_own_costs(dump, "/b/tallivox"),
                         [(507, "Setup"), (23, "main")])


def made_up_frames(rng, n, mean_us=1000.0, stutter_every=97):
    """Frame times from one made-up source: a lognormal spread around mean_us and now and then a
    frame several times longer, as a loop on a shared machine shows."""
    return [rng.lognormvariate(math.log(mean_us), 0.15) * (4 if i % stutter_every == 0 else 1)
            for i in range(n)]


class CallgrindOutside(unittest.TestCase):
    def test_the_renderers_work_includes_what_it_calls_elsewhere(self):
        # main (program, 3 own) calls glClear in libGL (10 own), which calls the driver's clear
        # (400 own), which calls memset in libc (100 own); main also calls strlen (7 own). Call
        # lines carry inclusive costs.
        dump = ("events: Ir\nsummary: 520\n"
                "ob=(1) /b/tallivox\nfl=(1) a.cpp\nfn=(1) main\n10 3\n"
                "cob=(2) /lib/libGL.so\ncfn=(2) glClear\ncalls=1 0\n11 510\n"
                "cob=(4) /lib/libc.so\ncfn=(5) strlen\ncalls=1 0\n12 7\n"
                "ob=(2)\nfn=(2)\n0 10\ncob=(3) /lib/dri/driver.so\ncfn=(3) clear\ncalls=2 0\n"
                "+1 500\n"
                "ob=(3)\nfn=(3)\n0 400\ncob=(4)\ncfn=(4) memset\ncalls=1 0\n+2 100\n"
                "ob=(4)\nfn=(4)\n0 100\nfn=(5)\n0 7\n")
        driver = "/lib/dri/driver.so"
        total, objects = ba.callgrind_outside(dump, lambda ob: ob == driver)
        self.assertEqual(total, 20)  # main 3, libGL 10, strlen 7; the memset is the driver's
        self.assertEqual(objects, {"/b/tallivox": 3, "/lib/libGL.so": 10, "/lib/libc.so": 7})
        # Nothing inside: everything is outside, and adds up to the dump's total.
        total, objects = ba.callgrind_outside(dump, lambda ob: False)
        self.assertEqual(total, ba.callgrind_events(dump)["Ir"])


class FrameTimes(unittest.TestCase):
    def test_percentiles_interpolate_between_ranks(self):
        ordered = [10, 20, 30, 40, 50]
        self.assertEqual(ba.percentile(ordered, 50), 30)
        self.assertEqual(ba.percentile(ordered, 90), 46)
        self.assertEqual(ba.percentile(ordered, 100), 50)
        self.assertEqual(ba.percentile([7], 99.9), 7)
        self.assertIsNone(ba.percentile([], 50))

    def test_a_stutter_shows_in_the_tail_not_in_the_mean_rate(self):
        # 1000 frames of 1 ms with ten of 20 ms: the median stays, the tail and 1% low do not.
        even = [1000.0] * 1000
        stutter = [1000.0] * 990 + [20000.0] * 10
        a, b = ba.Distribution(even), ba.Distribution(stutter)
        self.assertEqual((a.percentiles[50], b.percentiles[50]), (1000.0, 1000.0))
        self.assertEqual(a.longest, 1000.0)
        self.assertEqual(b.longest, 20000.0)
        self.assertEqual(a.over_twice_median, 0.0)
        self.assertAlmostEqual(b.over_twice_median, 0.01)
        self.assertAlmostEqual(a.low_1pct_fps, 1000.0)
        self.assertAlmostEqual(b.low_1pct_fps, 50.0)  # the slowest 1% are the ten 20 ms frames
        self.assertAlmostEqual(b.mean_fps, 1e6 / 1190.0)
        self.assertAlmostEqual(b.span_s, 1.19)
        self.assertGreater(b.percentiles[99], b.percentiles[90])

    def test_a_tail_the_sample_cannot_carry_is_flagged(self):
        # (frames, p99 given, p99.9 given, 1% low given): a tail needs three frames beyond it.
        for frames, p99, p999, low in [(200, False, False, False), (299, False, False, False),
                                       (300, True, False, True), (2999, True, False, True),
                                       (3000, True, True, True)]:
            with self.subTest(frames=frames):
                d = ba.Distribution(made_up_frames(random.Random(frames), frames))
                figures = d.as_dict()
                self.assertEqual(figures["p99_us"] is not None, p99)
                self.assertEqual(figures["p999_us"] is not None, p999)
                self.assertEqual(figures["low1_fps"] is not None, low)
                self.assertIsNotNone(figures["p50_us"])
                self.assertEqual(figures["frames"], frames)

    def test_frame_times_come_from_consecutive_swaps(self):
        self.assertEqual(ba.frame_times_us([0, 1_000_000, 3_000_000]), [1000.0, 2000.0])

    def test_steady_windows_drop_the_warm_up_and_have_one_length(self):
        ms = 1_000_000
        fast = list(range(0, 3000 * ms, ms))  # 1 ms frames for 3 s
        slow = list(range(500 * ms, 2500 * ms, 10 * ms))  # 10 ms frames from 0.5 s to 2.5 s
        length, (a, b) = ba.steady_windows([(fast, 0, 2800 * ms), (slow, 0, 10_000 * ms)],
                                           1000 * ms)
        # The slow side starts at its first swap (0.5 s) and has 1 s of steady time left after
        # its warm-up: both windows last 1 s, the fast one from 1 s, the slow one from 1.5 s.
        self.assertEqual(length, 990 * ms)
        self.assertEqual((fast[a[0]], fast[a[1]]), (1000 * ms, 1990 * ms))
        self.assertEqual((slow[b[0]], slow[b[1]]), (1500 * ms, 2490 * ms))
        self.assertEqual(len(ba.window_times_us(fast, a)), 990)
        self.assertEqual(len(ba.window_times_us(slow, b)), 99)
        # A resize after the first swap opens the window a warm-up after the resize.
        _, (c,) = ba.steady_windows([(fast, 1500 * ms, 3000 * ms)], 1000 * ms)
        self.assertEqual(fast[c[0]], 2500 * ms)
        # No steady time left: no windows.
        self.assertEqual(ba.steady_windows([(fast, 0, 900 * ms)], 1000 * ms), (None, [None]))
        self.assertEqual(ba.steady_windows([([], 0, 900 * ms)], 0), (None, [None]))

    def test_times_survive_encoding(self):
        times = [1_000_000_000 + i * 1_234_567 for i in range(50)]
        steps = ba.encode_times(times, 999_000_000)
        decoded = ba.decode_times(steps, 999_000_000)
        self.assertTrue(all(abs(a - b) <= 500 for a, b in zip(times, decoded)))
        self.assertEqual(len(decoded), len(times))


class Intervals(unittest.TestCase):
    """The statistics on made-up frame times, deterministically: seeded sources, fixed seeds."""

    def rounds(self, seed, count, n, scale=1.0):
        """`count` rounds of `n` frames; over several rounds each round's mean drifts by up to 5%
        (a bootstrap of one round cannot see that drift, so one round has none)."""
        rng = random.Random(seed)
        drift = 0.05 if count > 1 else 0.0
        return [[t * scale for t in made_up_frames(rng, n, 1000 * rng.uniform(1 - drift,
                                                                               1 + drift))]
                for _ in range(count)]

    def test_two_samples_of_one_source_show_no_difference(self):
        for count, verdict in ((1, "inconclusive"), (5, "no difference")):
            with self.subTest(rounds=count):
                a, b = self.rounds(1, count, 2000), self.rounds(2, count, 2000)
                interval = ba.compare(a, b, ba.mean_rate)
                self.assertTrue(interval.contains(1.0), interval.text())
                # One round's interval sees no run-to-run drift: never a verdict from it.
                self.assertEqual(interval.over_rounds, count > 1)
                self.assertEqual(ba.same_verdict(interval, 0.1, doubted=False), verdict)
                self.assertEqual(ba.same_verdict(interval, 0.1, doubted=True), "inconclusive")

    def test_a_known_shift_is_found_inside_its_interval(self):
        # Frames 10% longer: a rate ratio of 1/1.1 and a p50 ratio of 1.1.
        for count in (1, 5):
            with self.subTest(rounds=count):
                a, b = self.rounds(3, count, 2000), self.rounds(4, count, 2000, scale=1.1)
                rate = ba.compare(a, b, ba.mean_rate)
                self.assertTrue(rate.contains(1 / 1.1), rate.text())
                self.assertFalse(rate.contains(1.0), rate.text())
                p50 = ba.compare(a, b, lambda t: ba.percentile(sorted(t), 50))
                self.assertTrue(p50.contains(1.1), p50.text())
                self.assertEqual(ba.same_verdict(rate, 0.02, doubted=False),
                                 "difference" if count > 1 else "inconclusive")
                self.assertEqual(ba.goal_verdict(rate, 0.98, True, doubted=False),
                                 "missed" if count > 1 else "inconclusive")

    def test_blocks_follow_the_runs_of_long_and_short_frames(self):
        # Frames in long runs (an AR(1) process, each frame close to the one before): a bootstrap
        # of single frames would take them as independent and give an interval far too narrow.
        rng = random.Random(11)
        level, runs = 0.0, []
        for _ in range(4000):
            level = 0.95 * level + rng.gauss(0, 1)
            runs.append(1000 * math.exp(0.1 * level))
        independent = [1000 * math.exp(0.1 * rng.gauss(0, 3.2)) for _ in range(4000)]
        self.assertGreaterEqual(ba.block_length(runs), 16)
        self.assertLessEqual(ba.block_length(independent), 4)
        self.assertGreater(ba.variance_inflation(runs, 64), 10)
        self.assertLess(ba.variance_inflation(independent, 64), 2)
        # The interval from the chosen blocks is much wider than one from single frames; with
        # blocks of one frame it would claim the ratio to within a fraction of a percent.
        wide = ba.interval_by_bootstrap(runs[:2000], runs[2000:], ba.mean_rate)
        self.assertGreater(wide.high / wide.low, 1.08, wide.text())
        self.assertIn("blocks of", wide.method)

    def test_a_round_just_large_enough_for_its_tail_gives_an_interval(self):
        # 301 frames: blocks of 50 leave one of a single frame; every resample must still have
        # the sample's size, or its p99 could not be taken.
        a, b = self.rounds(7, 1, 301), self.rounds(8, 1, 301)
        interval = ba.compare(a, b, ba.percentile_statistic(99))
        self.assertLessEqual(interval.low, interval.value)
        self.assertLessEqual(interval.value, interval.high)
        self.assertIsNone(ba.percentile_statistic(99)(a[0][:299]))

    def test_the_interval_is_the_same_every_time(self):
        a, b = self.rounds(5, 1, 1000), self.rounds(6, 1, 1000)
        first, second = ba.compare(a, b, ba.mean_rate), ba.compare(a, b, ba.mean_rate)
        self.assertEqual((first.low, first.high), (second.low, second.high))

    def test_over_rounds_is_a_t_interval_of_the_logarithms(self):
        interval = ba.interval_over_rounds([1.0, 1.1, 1.2])
        logs = [math.log(x) for x in (1.0, 1.1, 1.2)]
        half = 4.303 * statistics.stdev(logs) / math.sqrt(3)
        self.assertAlmostEqual(interval.value, math.exp(sum(logs) / 3))
        self.assertAlmostEqual(interval.low, math.exp(sum(logs) / 3 - half))
        self.assertAlmostEqual(interval.high, math.exp(sum(logs) / 3 + half))
        self.assertIsNone(ba.interval_over_rounds([1.0, None]))

    def test_verdicts(self):
        def at(low, high, over_rounds=True):
            return ba.Interval((low + high) / 2, low, high, "made up", over_rounds=over_rounds)
        cases = [  # (interval, target, at least, doubted, verdict)
            (at(0.99, 1.05), 0.98, True, False, "met"),
            (at(0.90, 0.97), 0.98, True, False, "missed"),
            (at(0.95, 1.05), 0.98, True, False, "inconclusive"),
            (at(0.99, 1.05), 0.98, True, True, "inconclusive"),
            (at(0.99, 1.05, over_rounds=False), 0.98, True, False, "inconclusive"),
            (at(0.90, 1.05), 1.10, False, False, "met"),
            (at(1.12, 1.30), 1.10, False, False, "missed"),
            (None, 0.98, True, False, "inconclusive"),
        ]
        for interval, target, at_least, doubted, verdict in cases:
            with self.subTest(verdict=verdict, doubted=doubted):
                self.assertEqual(ba.goal_verdict(interval, target, at_least, doubted), verdict)
        self.assertEqual(ba.same_verdict(at(0.99, 1.01), 0.02, False), "no difference")
        self.assertEqual(ba.same_verdict(at(0.90, 1.10), 0.02, False), "inconclusive")
        self.assertEqual(ba.same_verdict(at(1.01, 1.03), 0.02, False), "difference")
        self.assertEqual(ba.same_verdict(at(1.01, 1.03, over_rounds=False), 0.02, False),
                         "inconclusive")

    def test_the_load_rule_counts_only_a_load_above_the_cores(self):
        for loads, cores, expected in [([0.5, 2.5], 2, True), ([0.5, 1.9], 2, False),
                                       ([2.0], 2, False), ([2.01], 2, True), ([], 2, False)]:
            with self.subTest(loads=loads):
                self.assertEqual(ba.loaded(loads, cores), expected)

    def test_doubts_name_every_reason_and_only_those(self):
        self.assertEqual(ba.doubts(2, False, 0), [])
        self.assertEqual(ba.doubts(1, False, 0), [ba.ONE_ROUND])
        found = ba.doubts(1, True, 3)
        self.assertEqual(len(found), 3)
        self.assertIn("load average", found[1])
        self.assertIn("3 round(s)", found[2])


class Contention(unittest.TestCase):
    def test_schedstat_gives_the_wait(self):
        self.assertEqual(ba.schedstat_wait_ns("123456 7890 12\n"), 7890)
        self.assertIsNone(ba.schedstat_wait_ns(""))
        self.assertIsNone(ba.schedstat_wait_ns("12 x 3"))

    def test_waits_grown_counts_new_tasks_from_zero(self):
        before = {(1, "1"): 100, (1, "2"): 50}
        after = {(1, "1"): 400, (1, "3"): 30}  # task 2 ended, task 3 began
        self.assertEqual(ba.waits_grown(before, after), 330)

    def test_a_wait_above_the_share_of_the_span_is_contended(self):
        span = 6_000_000_000
        share = ba.CONTENTION_SHARE
        self.assertFalse(ba.contended(round(share * span), span))
        self.assertTrue(ba.contended(round(share * span) + 1, span))
        self.assertIsNone(ba.contended(None, span))
        self.assertIsNone(ba.contended(10, 0))

    def test_cpu_pressure_total(self):
        text = ("some avg10=1.50 avg60=0.80 avg300=0.20 total=123456\n"
                "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n")
        self.assertEqual(ba.pressure_total_us(text), 123456)
        self.assertIsNone(ba.pressure_total_us("full avg10=0.00 total=5\n"))


class SteadyState(unittest.TestCase):
    def test_halves_compare_the_rate_of_each_half_by_time(self):
        # 1 s of 1 ms frames, then 1 s of 2 ms frames: the second half runs at half the rate.
        frames = [1000.0] * 1000 + [2000.0] * 500
        self.assertAlmostEqual(ba.halves_ratio(frames), 0.5, places=2)
        self.assertAlmostEqual(ba.halves_ratio([1000.0] * 1000), 1.0)
        self.assertIsNone(ba.halves_ratio([1000.0, 1000.0, 1000.0]))

    def test_a_window_is_unsteady_beyond_the_largest_aa_difference(self):
        noise = ba.steady_noise([1.05, 0.9, 1.02])  # the largest: 0.9
        self.assertAlmostEqual(noise, abs(math.log(0.9)))
        self.assertFalse(ba.unsteady(0.91, noise))
        self.assertFalse(ba.unsteady(1 / 0.91, noise))
        self.assertTrue(ba.unsteady(0.89, noise))
        self.assertTrue(ba.unsteady(1.12, noise))
        self.assertIsNone(ba.unsteady(1.5, None))
        self.assertIsNone(ba.steady_noise([]))


class Misc(unittest.TestCase):
    def test_presents_are_the_puts_to_the_busiest_drawable(self):
        # A software renderer puts each frame to the GL drawable; the window's own drawing puts to
        # another now and then.
        trace = ba.parse_trace("puts 5 dropped 0\np 100 0x40001\np 150 0x800016\n"
                               "p 250 0x800016\np 260 0x40001\np 350 0x800016\n")
        self.assertEqual(ba.presents(trace), [150, 250, 350])
        self.assertEqual(ba.parse_trace("puts 3 dropped 7\n").dropped_puts, 7)
        self.assertEqual(ba.presents(ba.parse_trace("swaps 0 dropped 0\n")), [])

    def test_spread_text_is_median_low_and_high(self):
        self.assertEqual(ba.spread_text([3.0, None, 1.0, 2.0], ".1f"), "2.0 (1.0..3.0)")
        self.assertEqual(ba.spread_text([None], ".1f"), "-")


class MissedRefreshes(unittest.TestCase):
    """Paced frames on Wayland: a frame misses the refresh when it takes more than 1.5 periods."""

    def test_the_period_comes_from_the_refresh_in_millihertz(self):
        outputs = [{"name": "HEADLESS-1", "current_mode": {"width": 1280, "refresh": 60000}}]
        self.assertAlmostEqual(ba.refresh_period_us(outputs), 16666.667, places=2)
        # An output without a mode (disabled) is passed over; none at all gives None.
        outputs.insert(0, {"name": "off", "current_mode": None})
        self.assertAlmostEqual(ba.refresh_period_us(outputs), 16666.667, places=2)
        self.assertIsNone(ba.refresh_period_us([{"current_mode": {"refresh": 0}}]))
        self.assertIsNone(ba.refresh_period_us(None))

    def test_only_frames_beyond_one_and_a_half_periods_miss(self):
        cases = [  # (refresh period in us, frame times in us, share missed)
            (16_666.667, [16_600, 16_700, 17_000, 16_650], 0.0),  # paced with jitter
            (20_000, [20_000, 30_000, 30_001, 40_000], 0.5),  # 1.5 periods is the line, no miss
            (16_666.667, [33_333] * 3 + [16_667], 0.75),  # every other refresh
            (16_666.667, [2_000] * 10, 0.0),  # unpaced frames miss nothing
        ]
        for period, frames, share in cases:
            with self.subTest(frames=frames):
                self.assertAlmostEqual(ba.missed_share(frames, period), share)
        self.assertIsNone(ba.missed_share([], 16_666.667))

    def test_the_difference_over_rounds_is_a_t_interval_and_holds_zero_shares(self):
        interval = ba.difference_over_rounds([0.01, 0.03, 0.02])
        half = 4.303 * statistics.stdev([0.01, 0.03, 0.02]) / math.sqrt(3)
        self.assertAlmostEqual(interval.value, 0.02)
        self.assertAlmostEqual(interval.low, 0.02 - half)
        self.assertAlmostEqual(interval.high, 0.02 + half)
        # Sides that both miss nothing differ by 0, where a ratio would divide by 0.
        same = ba.difference_over_rounds([0.0, 0.0, 0.0])
        self.assertEqual((same.value, same.low, same.high), (0.0, 0.0, 0.0))
        self.assertEqual(ba.goal_verdict(same, 0.01, False, False), "met")
        self.assertIsNone(ba.difference_over_rounds([0.02, None]))


if __name__ == "__main__":
    unittest.main()
