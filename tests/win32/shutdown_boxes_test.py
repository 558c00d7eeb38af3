#!/usr/bin/env python3
"""The control's error report at shut-down, shown by tallivox.exe on the Win32 backend under Wine.

A stand-in opengl32.dll in the prefix's system folder (where the program's restricted search
loads it, with Windows' order: opengl32=n,b) lets the program start and run its loop, and fails
one WGL call as the control's window is destroyed. After the close request the loop has ended;
the two boxes must then show in full, in order, each waiting for its OK, and the program exit
with the status of its loop (0) only once both are closed.

Wine's message boxes wait for the user even with a WM_QUIT queued; Windows' end at once, unseen.
The boxes show on Windows too because the loop has taken its one WM_QUIT before the framework
shuts down, which the fake and X11 contract tests hold the framework to.

Run by with_wine.sh, which provides DISPLAY (a private Xvfb) and WINEPREFIX (a fresh prefix).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import program_test
from program_test import WineProgramCase

ARGS = None


class ShutDownBoxesOnWine(WineProgramCase):
    def setUp(self):
        system = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "system32")
        installed = os.path.join(system, "opengl32.dll")
        kept = os.path.join(system, "opengl32.dll.kept")
        shutil.move(installed, kept)
        self.addCleanup(shutil.move, kept, installed)
        shutil.copy(ARGS.stand_in, installed)
        self.addCleanup(os.remove, installed)

    def read_box(self, folder):
        """(caption, text) of the next message box on the display, closed with its OK."""
        reader = self.start(ARGS.box_reader, folder, arguments=("20",))
        self.assertEqual(reader.wait(40), 0, "no message box")
        lines = reader.output().splitlines()
        return tuple(lines[-3:-1])  # the owner's line last

    def test_the_failed_release_or_deletion_shows_both_boxes_before_the_program_exits(self):
        cases = [("release", "mOpenGLAPI.wglMakeCurrent( nil, nil ) failed.", 6),
                 ("delete", "mOpenGLAPI.wglDeleteContext( mRenderingContext ) failed.", 170)]
        for fails, text, code in cases:
            with self.subTest(fails), tempfile.TemporaryDirectory() as folder:
                os.environ["TALLIVOX_STAND_IN_FAILS"] = fails
                try:
                    program = self.start(ARGS.program, folder, "mscoree,mshtml=;opengl32=n,b")
                finally:
                    del os.environ["TALLIVOX_STAND_IN_FAILS"]
                # Running its loop over the stand-in: frames are counted in the caption.
                window, _ = self.wait_for_fps(program)
                subprocess.run([ARGS.x_client, "close", str(window)], check=True)

                self.assertEqual(self.read_box(folder), ("Tallivox", text), program.output())
                self.assertIsNone(program.process.poll(), "the program ended under its first box")
                self.assertEqual(self.read_box(folder), ("Tallivox", "GetLastError: %d" % code))
                status = program.wait(20)
                self.assertEqual(status, 0, "exit status; output:\n" + program.output())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--x-client", required=True)
    parser.add_argument("--box-reader", required=True)
    parser.add_argument("--stand-in", required=True, help="the stand-in opengl32.dll")
    parser.add_argument("--caption", required=True, help="the caption the build gives")
    ARGS, rest = parser.parse_known_args()
    program_test.configure(ARGS)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
