"""The Windows benchmark's arithmetic and its reading of Wine's X windows: a fault here measures
the wrong window or prints wrong figures."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import bench  # noqa: E402
import bench_win32 as bw  # noqa: E402
import win32_analysis as wa  # noqa: E402

# "xwininfo -root -tree" as Wine 8 leaves it: the GL window of a top-level window is a client-sized
# X window inside the frame; a child window's is parked offscreen under a 1x1 window at -1,-1.
TREE_TOP = """
xwininfo: Window id: 0x50d (the root window) (has no name)

  Root window id: 0x50d (the root window) (has no name)
  Parent window id: 0x0 (none)
     5 children:
     0xe00001 "Reference. FPS: 396": ("a.exe" "a.exe")  612x449+334+287  +334+287
        1 child:
        0xc00016 (has no name): ()  604x422+4+23  +338+310
     0xc00014 (has no name): ()  1x1+-1+-1  +-1+-1
     0xe00002 "Default IME": ("a.exe" "a.exe")  1x1+0+0  +0+0
     0x400027 (has no name): ()  1x1+-1+-1  +-1+-1
"""
TREE_CHILD = """
     0xa00001 "Tallivox. FPS: 587": ("t.exe" "t.exe")  612x449+334+287  +334+287
     0x800014 (has no name): ()  1x1+-1+-1  +-1+-1
        0x800016 (has no name): ()  604x422+0+0  +-1+-1
     0x80000a (has no name): ()  1x1+-1+-1  +-1+-1
"""


class GlSurface(unittest.TestCase):
    def test_finds_the_surface_where_wine_puts_it(self):
        cases = [
            ("top-level GL: inside the frame", TREE_TOP, 0xe00001, 0xc00016),
            ("child GL: offscreen at -1,-1", TREE_CHILD, 0xa00001, 0x800016),
            # A window of another size at -1,-1 is not the surface.
            ("nothing of the client's size yet", TREE_CHILD.replace("604x422", "300x200"), 0xa00001,
             None),
            # Two offscreen candidates: nothing says which one is this program's.
            ("two offscreen candidates", TREE_CHILD + TREE_CHILD.replace("0x8000", "0x9000"),
             0xa00001, None),
        ]
        for name, tree, top, expected in cases:
            with self.subTest(name):
                self.assertEqual(wa.gl_surface(tree, top, 604, 422), expected)

    def test_a_client_sized_window_inside_the_frame_wins_over_an_offscreen_one(self):
        tree = TREE_TOP + TREE_CHILD.replace("0xa00001", "0xa00009")
        self.assertEqual(wa.gl_surface(tree, 0xe00001, 604, 422), 0xc00016)

    def test_parse_tree_keeps_parents_and_absolute_positions(self):
        windows = {w.window: w for w in wa.parse_tree(TREE_TOP)}
        self.assertEqual(len(windows), 5)
        surface = windows[0xc00016]
        self.assertEqual((surface.parent, surface.depth), (0xe00001, 1))
        self.assertEqual((surface.width, surface.height), (604, 422))
        self.assertEqual((surface.x, surface.y), (338, 310))
        self.assertIsNone(windows[0xc00014].parent)  # a sibling after the nested one


class Arithmetic(unittest.TestCase):
    def test_rotation_puts_every_side_in_every_place(self):
        sides = ["a", "b", "c", "d"]
        orders = [wa.rotation(sides, r) for r in range(1, 6)]
        self.assertEqual(orders[0], sides)
        self.assertEqual(orders[4], sides)
        for place in range(4):
            self.assertEqual(sorted(order[place] for order in orders[:4]), sides)

    def test_per_frame_and_ratio_refuse_missing_figures(self):
        self.assertAlmostEqual(wa.per_frame_us(3.0, 500.0, 6.0), 1000.0)
        for cpu, fps, seconds in [(None, 500.0, 6.0), (3.0, None, 6.0), (3.0, 0.0, 6.0),
                                  (3.0, 500.0, 0.0)]:
            self.assertIsNone(wa.per_frame_us(cpu, fps, seconds))
        self.assertEqual(wa.ratio(3.0, 4.0), 0.75)
        self.assertIsNone(wa.ratio(None, 4.0))
        self.assertIsNone(wa.ratio(3.0, 0.0))

    def test_environ_value_matches_whole_names(self):
        environ = b"WINEPREFIX_OLD=/a\0WINEPREFIX=/b/c=d\0EMPTY=\0"
        self.assertEqual(wa.environ_value(environ, "WINEPREFIX"), "/b/c=d")
        self.assertEqual(wa.environ_value(environ, "EMPTY"), "")
        self.assertIsNone(wa.environ_value(environ, "WINE"))


# A +server trace cut down: thread 0024 shows the rate; 0030 is another thread of the process.
def caption(rate):
    return f'0024: set_window_text( handle=00010048, text=L"Tallivox. FPS: {rate}" )\n' \
           '0024: set_window_text() = 0\n'


FRAME = ("0024: redraw_window( window=00020058, flags=00000101, region={} )\n"
         "0024: redraw_window() = 0\n"
         "0024: get_message( flags=00000001, get_win=00000000 )\n"
         "0024: get_message() = PENDING { win=00000000 }\n")
OTHER_THREAD = "0030: select( flags=2, cookie=0 )\n0030: select() = PENDING\n"


class ServerRequests(unittest.TestCase):
    def test_counts_the_caption_threads_requests_over_whole_intervals(self):
        trace = (FRAME * 7 + caption(1) + FRAME * 3 + OTHER_THREAD + caption(3) + FRAME * 2 +
                 caption(2) + FRAME * 5)
        count = wa.requests_per_frame(trace)
        # Start-up (7 frames) and the tail after the last caption are left out: 5 frames.
        self.assertEqual(count.frames, 5)
        self.assertEqual(count.per_frame, {"redraw_window": 1.0, "get_message": 1.0,
                                           "set_window_text": 0.4})

    def test_refuses_a_trace_without_two_whole_intervals(self):
        cases = [("no caption", FRAME * 3), ("one interval", caption(5) + FRAME + caption(1)),
                 ("rates of zero", caption(0) + FRAME + caption(0) + caption(0)),
                 ("captions of another text",
                  (FRAME + caption(1)).replace("FPS", "Rate") * 3)]
        for name, trace in cases:
            with self.subTest(name):
                self.assertIsNone(wa.requests_per_frame(trace))


def run_of(side, fps, cpu_us=None, status=0, digits="ok"):
    run = bw.WineRun(side) if side != bw.NATIVE else bench.Run(side, "604x422")
    run.fps, run.cpu_us_per_frame, run.exit_status, run.digits = fps, cpu_us, status, digits
    return run


class Summary(unittest.TestCase):
    def rounds(self, figures):
        return [{side: run_of(side, *values) for side, values in r.items()} for r in figures]

    def test_ratios_are_medians_over_rounds_and_leave_the_goal_to_the_interval(self):
        rounds = self.rounds([
            {bw.PROGRAM: (490.0, 2000.0), bw.CHILD: (500.0, 1900.0), bw.TOP: (1000.0, 900.0)},
            {bw.PROGRAM: (300.0, 3000.0), bw.CHILD: (600.0, 1500.0), bw.TOP: (900.0, 1000.0)},
            {bw.PROGRAM: (400.0, 2500.0), bw.CHILD: (400.0, 2500.0), bw.TOP: (800.0, 1200.0)},
        ])
        text = "\n".join(bw.summary_lines(rounds))
        # Per round 0.98, 0.5, 1.0: median 0.98; a median over rounds that ranged 0.5..1.0 says
        # nothing of the goal by itself.
        self.assertRegex(text, r"program / bare child .* 0\.980 \(rounds 0\.500\.\.1\.000; "
                               r"by CPU per frame 0\.950\)  \(goal >= 0\.98: judged by the "
                               r"interval below\)")
        self.assertNotRegex(text, r"\bmet\b|MISSED")
        self.assertRegex(text, r"bare child / bare top .* 0\.500 \(rounds 0\.500\.\.0\.667;")
        self.assertNotIn("native", text)
        # The steps go by per-round ratios, not by ratios of the medians (500 / 900 here).
        self.assertRegex(text, r"\n  x 0\.500  Wine's child-window path .*"
                               r"\n  x 0\.980  the program, its calls and code .*"
                               r"\n  x 0\.490  together; Wine's parts alone x 0\.500$")

    def test_failed_runs_are_counted_and_a_faster_child_path_is_a_factor_above_one(self):
        rounds = self.rounds([
            {bw.PROGRAM: (400.0, None, 1), bw.CHILD: (1200.0,), bw.TOP: (1000.0,),
             bw.NATIVE: (1250.0,)},
            {bw.PROGRAM: (500.0, None, 0, "unreadable"), bw.CHILD: (1200.0,), bw.TOP: (1000.0,),
             bw.NATIVE: (1250.0,)},
        ])
        lines = bw.summary_lines(rounds)
        program_line = next(line for line in lines if line.lstrip().startswith(bw.PROGRAM))
        self.assertTrue(program_line.endswith("digits unread: 2"))
        text = "\n".join(lines)
        self.assertRegex(text, r"program / bare child .* 0\.375 ")
        self.assertRegex(text, r"bare top / native .* 0\.800 ")
        # The child path ran faster: a factor above 1.
        self.assertRegex(text, r"\n  x 1\.200  Wine's child-window path .*"
                               r"\n  x 0\.375  the program, its calls and code .*"
                               r"\n  x 0\.450  together; Wine's parts alone x 1\.200$")

    def test_with_the_paint_cycle_side_the_gap_splits_in_three(self):
        rounds = self.rounds([{bw.PROGRAM: (250.0,), bw.CHILD: (1000.0,), bw.TOP: (2000.0,),
                               bw.PAINT: (500.0,)}])
        text = "\n".join(bw.summary_lines(rounds))
        self.assertRegex(text, r"paint child / bare child .* 0\.500 ")
        self.assertRegex(text, r"program / paint child .* 0\.500 ")
        self.assertRegex(text, r"\n  x 0\.500  Wine's child-window path .*"
                               r"\n  x 0\.500  the paint cycle's system calls under Wine .*"
                               r"\n  x 0\.500  the program's own code .*"
                               r"\n  x 0\.125  together; Wine's parts alone x 0\.250$")


if __name__ == "__main__":
    unittest.main()
