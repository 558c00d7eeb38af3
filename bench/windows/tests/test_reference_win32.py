"""The bare Win32 + WGL reference loop under Wine: in both of its modes it draws the program's frame
on the OpenGL surface where the benchmark looks for it, shows its rate in the caption the way the
program does and ends with status 0 on a close request.

Run under scripts/with_wine.sh (DISPLAY and WINEPREFIX), with TALLIVOX_BENCH_BUILD (the Linux
build with bench_probe) and TALLIVOX_BENCH_WIN32_REFERENCE (reference_loop_win32.exe);
bench/windows/run.sh --test does that."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import bench_analysis as ba  # noqa: E402
import bench_win32 as bw  # noqa: E402
import win32_analysis as wa  # noqa: E402

BUILD = os.environ.get("TALLIVOX_BENCH_BUILD", "")
PROBE = os.path.join(BUILD, "bench", "bench_probe")
REFERENCE = os.environ.get("TALLIVOX_BENCH_WIN32_REFERENCE", "")


def probe(*args):
    return subprocess.run([PROBE, *args], capture_output=True, text=True, timeout=60)


def tree():
    return subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          timeout=30).stdout


@unittest.skipUnless(BUILD and REFERENCE and os.environ.get("WINEPREFIX"),
                     "needs TALLIVOX_BENCH_BUILD, TALLIVOX_BENCH_WIN32_REFERENCE and a Wine prefix")
class ReferenceUnderWine(unittest.TestCase):
    def launch(self, *args):
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        # Output to a file: Wine's helper processes keep pipes open.
        process = subprocess.Popen(["wine", REFERENCE, *args], stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process, log

    def test_draws_the_frame_shows_the_rate_and_ends_on_a_close_request(self):
        for mode, caption in [("child", bw.CAPTIONS[bw.CHILD]), ("top", bw.CAPTIONS[bw.TOP]),
                              ("child-paint", bw.CAPTIONS[bw.PAINT])]:
            with self.subTest(mode):
                process, log = self.launch(mode)
                found = probe("find", "--name", caption, "--timeout", "30")
                self.assertEqual(found.returncode, 0, found.stderr)
                top = found.stdout.strip()

                surface, seen = bw.first_frame(bw.bench.Tools(BUILD, ""), process, top,
                                               time.monotonic() + 30)
                self.assertIsNotNone(seen, "no frame number on the OpenGL surface")
                # The child modes draw where Wine draws the program's child window: offscreen.
                inside = {w.window: w.parent for w in wa.parse_tree(tree())}[surface]
                self.assertEqual(inside == int(top, 16), mode == "top")

                watched = probe("watch", top, "2.5")
                rates = [ba.caption_fps(title) for _, title in ba.parse_watch(watched.stdout)]
                rates = [rate for rate in rates if rate is not None]
                self.assertTrue(rates and all(rate > 0 for rate in rates), watched.stdout)
                self.assertEqual(probe("read-number", hex(surface)).returncode, 0)

                self.assertEqual(probe("close", top).returncode, 0)
                self.assertEqual(process.wait(timeout=30), 0)
                log.seek(0)
                lines = log.read().decode(errors="replace").split()
                frames = int(lines[lines.index("frames") + 1])
                self.assertGreaterEqual(frames, max(rates) * 2)  # at least two intervals drawn

    def test_rejects_a_wrong_mode(self):
        for args in [[], ["side"], ["child", "top"], ["paint"]]:
            with self.subTest(args=args):
                process, _ = self.launch(*args)
                self.assertEqual(process.wait(timeout=60), 2)


if __name__ == "__main__":
    unittest.main()
