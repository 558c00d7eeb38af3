"""The bench tools on a real X server: the shim records what it must and forwards every call, the
reference loop draws the program's frame and ends cleanly, the probe drives windows.

Needs DISPLAY (run under scripts/with_xvfb.sh) and TALLIVOX_BENCH_BUILD, the build directory."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import bench_analysis as ba  # noqa: E402

BUILD = os.environ.get("TALLIVOX_BENCH_BUILD", "")
BENCH = os.path.join(BUILD, "bench")
PROBE = os.path.join(BENCH, "bench_probe")
REFERENCE = os.path.join(BENCH, "reference_loop")
SHIM = os.path.join(BENCH, "libtallivox_bench_trace.so")


def probe(*args):
    return subprocess.run([PROBE, *args], capture_output=True, text=True, timeout=60)


@unittest.skipUnless(BUILD and os.environ.get("DISPLAY"), "needs TALLIVOX_BENCH_BUILD and DISPLAY")
class Tools(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.trace_path = os.path.join(self.dir.name, "trace")

    def tearDown(self):
        self.dir.cleanup()

    def traced_env(self):
        # In a sanitizer build the shim is preloaded ahead of the sanitizer runtime, and the GL
        # driver, unloaded at exit, leaves allocations that no stack can name.
        asan = os.environ.get("ASAN_OPTIONS", "")
        asan = (asan + ":" if asan else "") + "verify_asan_link_order=0:detect_leaks=0"
        return dict(os.environ, LD_PRELOAD=SHIM, TALLIVOX_BENCH_TRACE=self.trace_path,
                    ASAN_OPTIONS=asan)

    def read_trace(self):
        with open(self.trace_path) as f:
            return ba.parse_trace(f.read())

    def test_every_title_setter_is_recorded_once_and_still_sets_the_title(self):
        text = "Measured program. FPS: 1234"
        for method, how in [("netwm", "N"), ("wmname", "W"), ("store", "S"),
                            ("wmname-text", "M"), ("utf8props", "P")]:
            with self.subTest(method):
                done = subprocess.run([PROBE, "set-title", method, text], env=self.traced_env(),
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.strip(), text)  # the real call ran
                trace = self.read_trace()
                self.assertEqual([(h, t) for _, h, _, t in trace.titles], [(how, text)])
                self.assertEqual(trace.swaps, [])

    def test_long_titles_are_cut_not_overrun(self):
        text = "x" * 500
        done = subprocess.run([PROBE, "set-title", "netwm", text], env=self.traced_env(),
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.stdout.strip(), text)
        (_, _, _, recorded), = self.read_trace().titles
        self.assertTrue(text.startswith(recorded) and 0 < len(recorded) < len(text))

    def start_reference(self, *args):
        process = subprocess.Popen([PROBE, "launch", REFERENCE, *args], env=self.traced_env(),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        found = probe("find", "--pid", str(process.pid), "--timeout", "30")
        self.assertEqual(found.returncode, 0, found.stderr)
        return process, found.stdout.strip()

    def wait_for_frames(self, window, at_least):
        """Reads the frame number off the window until it shows at least `at_least`."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            shown = probe("read-number", window)
            if shown.returncode == 0 and int(shown.stdout) >= at_least:
                return int(shown.stdout)
            time.sleep(0.05)
        self.fail(f"the window never showed a frame number of {at_least} or more")

    def check_trace_matches_output(self, out):
        _, first_swap_ms, frames = ba.reference_output(out)
        trace = self.read_trace()
        self.assertEqual(len(trace.swaps), frames)
        self.assertEqual(trace.swaps, sorted(trace.swaps))
        self.assertIsNotNone(trace.launch_ns)
        self.assertLessEqual(trace.launch_ns, trace.load_ns)
        self.assertLess(trace.load_ns, trace.swaps[0])
        self.assertLessEqual(trace.swaps[-1], trace.exit_ns)
        self.assertGreater(first_swap_ms, 0)
        # The reference's own title goes through XStoreName and _NET_WM_NAME.
        self.assertEqual({(h, t) for _, h, _, t in trace.titles},
                         {("S", "Tallivox reference loop"), ("N", "Tallivox reference loop")})

    def test_reference_draws_the_frame_number_and_ends_on_the_close_request(self):
        process, window = self.start_reference()
        shown = self.wait_for_frames(window, 2)
        # After a resize the digits keep their place at the top left.
        self.assertEqual(probe("resize", window, "800", "500").returncode, 0)
        self.assertEqual(probe("size", window).stdout.strip(), "800x500")
        shown = self.wait_for_frames(window, shown + 1)
        self.assertEqual(probe("close", window).returncode, 0)
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, err)
        self.check_trace_matches_output(out)
        _, _, frames = ba.reference_output(out)
        self.assertGreaterEqual(frames, shown)

    def test_reference_ends_on_sigterm_at_the_size_asked(self):
        process, window = self.start_reference("1000x300")
        self.wait_for_frames(window, 1)
        self.assertEqual(probe("size", window).stdout.strip(), "1000x300")
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, err)
        self.check_trace_matches_output(out)

    def test_measured_swaps_end_the_process_right_after_the_last(self):
        # 0:1 is the start-up: from the process's start up to and with the first swap.
        for value, swaps in (("3:7", 7), ("0:1", 1)):
            with self.subTest(value):
                env = dict(self.traced_env(), TALLIVOX_BENCH_MEASURE_SWAPS=value)
                done = subprocess.run([REFERENCE, "64x48"], env=env, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(self.read_trace().swaps), swaps)

    def test_swaps_beyond_the_capacity_are_counted_as_dropped(self):
        env = dict(self.traced_env(), TALLIVOX_BENCH_MEASURE_SWAPS="0:7",
                   TALLIVOX_BENCH_TRACE_CAPACITY="3")
        done = subprocess.run([REFERENCE, "64x48"], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        trace = self.read_trace()
        self.assertEqual((len(trace.swaps), trace.dropped_swaps), (3, 4))
        self.assertEqual(trace.swaps, sorted(trace.swaps))

    def test_measured_swaps_must_be_first_before_last(self):
        for value in ["", "7", "0:0", "5:5", "7:3", "3:7x", "a:b"]:
            with self.subTest(value):
                env = dict(self.traced_env(), TALLIVOX_BENCH_MEASURE_SWAPS=value)
                done = subprocess.run([REFERENCE, "64x48"], env=env, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn("TALLIVOX_BENCH_MEASURE_SWAPS", done.stderr)
                self.assertFalse(os.path.exists(self.trace_path))

    @unittest.skipUnless(shutil.which("valgrind"), "needs valgrind")
    def test_callgrind_counts_only_the_measured_frames(self):
        with open(REFERENCE, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("valgrind cannot run a sanitizer build")
        # Twice the frames, about twice the instructions: the start-up before the first
        # measured swap is left out. The surface is too small to show any digit cell (they start
        # at (10, 10)), so every frame costs the same whatever number it draws.
        counts = []
        for last in (4, 6):
            with tempfile.TemporaryDirectory() as workdir:
                out = os.path.join(workdir, "cg")
                env = dict(self.traced_env(), TALLIVOX_BENCH_MEASURE_SWAPS=f"2:{last}",
                           LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="softpipe")
                done = subprocess.run(
                    ["valgrind", "--tool=callgrind",
                     "--zero-before=tallivox_bench_measure_begin",
                     "--dump-before=tallivox_bench_measure_end", f"--callgrind-out-file={out}",
                     REFERENCE, "8x8"], env=env, capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                with open(out + ".1") as f:
                    counts.append(ba.callgrind_events(f.read())["Ir"])
        self.assertAlmostEqual(counts[1] / counts[0], 2.0, delta=0.1)

    def test_reference_rejects_a_bad_size(self):
        for argument in ["0x10", "10", "10x10x", "abc", "-5x5"]:
            with self.subTest(argument):
                done = subprocess.run([REFERENCE, argument], capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
