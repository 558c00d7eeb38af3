#!/usr/bin/env python3
"""The test wrappers (scripts/with_xvfb.sh, scripts/with_wine.sh) and scripts/tidy.sh, with stub
programs on PATH: signals that must stop the display at once, options that must reach Xvfb as
written, a caller's Wine left alone, and a file filter built from a checkout path with regular
expression characters in it.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import wait_for  # noqa: E402  (the shared helper, found beside the other tests)

SCRIPTS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))

# Xvfb as the wrappers use it: writes a display number to the -displayfd descriptor, then runs
# until killed; like the real one it survives a hang-up (Xvfb takes it as a reset).
STUB_XVFB = r"""#!/bin/bash
printf '%s\n' "$@" >"$STUB_LOG/xvfb.args"
echo $$ >>"$STUB_LOG/xvfb.pids"
while [ $# -gt 0 ]; do
  if [ "$1" = -displayfd ]; then echo 99 >&"$2"; fi
  shift
done
trap '' HUP
exec sleep 1000
"""

# wine and wineserver of a prefix: wineboot makes the prefix's folders; wineserver -w hangs (a
# Wine process that never ends); every call is logged with its prefix.
STUB_WINE = r"""#!/bin/bash
echo "wine $WINEPREFIX $*" >>"$STUB_LOG/wine.log"
if [ "$1" = wineboot ]; then mkdir -p "$WINEPREFIX/drive_c/windows/system32"; fi
"""
STUB_WINESERVER = r"""#!/bin/bash
echo "wineserver $WINEPREFIX $*" >>"$STUB_LOG/wine.log"
if [ "$1" = -w ]; then echo $$ >>"$STUB_LOG/wineserver.pids"; exec sleep 1000; fi
"""


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


class Stubs(unittest.TestCase):
    """A folder of stub programs in front of PATH, and their log folder."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="wrappers-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.bin = os.path.join(self.folder, "bin")
        self.log = os.path.join(self.folder, "log")
        self.tmp = os.path.join(self.folder, "tmp")
        for folder in (self.bin, self.log, self.tmp):
            os.makedirs(folder)
        self.env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"],
                        STUB_LOG=self.log, TMPDIR=self.tmp)
        self.addCleanup(self.kill_stubs)

    def stub(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as script:
            script.write(text)
        os.chmod(path, 0o755)

    def pids(self, name):
        path = os.path.join(self.log, name)
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as lines:
            return [int(line) for line in lines if line.strip()]

    def kill_stubs(self):
        for name in ("xvfb.pids", "command.pids", "wineserver.pids"):
            for pid in self.pids(name):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def read_log(self, name):
        path = os.path.join(self.log, name)
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8") as text:
            return text.read()


class WithXvfb(Stubs):
    def setUp(self):
        super().setUp()
        self.stub("Xvfb", STUB_XVFB)

    def test_a_signal_stops_the_display_and_the_command_at_once(self):
        for name, number in (("HUP", 129), ("TERM", 143)):
            with self.subTest(signal=name):
                self.kill_stubs()
                for log in ("xvfb.pids", "command.pids"):
                    if os.path.exists(os.path.join(self.log, log)):
                        os.remove(os.path.join(self.log, log))
                wrapper = subprocess.Popen(
                    [os.path.join(SCRIPTS, "with_xvfb.sh"), "bash", "-c",
                     f'echo $$ >>"{self.log}/command.pids"; exec sleep 1000'],
                    env=self.env, stdin=subprocess.DEVNULL)
                self.addCleanup(wrapper.kill)
                self.assertTrue(wait_for(lambda: self.pids("command.pids") and
                                         self.pids("xvfb.pids"), seconds=20))
                command = self.pids("command.pids")[-1]
                wrapper.send_signal(getattr(signal, "SIG" + name))
                self.assertEqual(wrapper.wait(timeout=10), number)
                self.assertTrue(wait_for(lambda: not alive(self.pids("xvfb.pids")[-1]),
                                         seconds=5), "Xvfb still runs")
                self.assertTrue(wait_for(lambda: not alive(command), seconds=5),
                                "the command still runs")
                self.assertEqual(os.listdir(self.tmp), [])

    def test_options_reach_xvfb_as_written(self):
        # A word that names files in the folder must not turn into their names.
        open(os.path.join(self.folder, "x-match"), "w", encoding="utf-8").close()
        result = subprocess.run(
            [os.path.join(SCRIPTS, "with_xvfb.sh"), "--xvfb-options", "-fp x-*  -extension GLX",
             "sh", "-c", 'echo "$DISPLAY"'],
            env=self.env, cwd=self.folder, capture_output=True, text=True, timeout=30,
            check=False)
        self.assertEqual((result.returncode, result.stdout), (0, ":99\n"), result.stderr)
        arguments = self.read_log("xvfb.args").split("\n")
        self.assertEqual(arguments[-6:-1], ["-noreset", "-fp", "x-*", "-extension", "GLX"])
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_pipe_that_cannot_be_made_runs_nothing(self):
        # mkfifo fails, leaving a planted file with a display number under the name asked for.
        self.stub("mkfifo", '#!/bin/sh\necho 7 >"$1"\nexit 1\n')
        result = subprocess.run(
            [os.path.join(SCRIPTS, "with_xvfb.sh"), "sh", "-c", 'echo "ran on $DISPLAY"'],
            env=self.env, capture_output=True, text=True, timeout=30, check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("ran on", result.stdout)
        self.assertEqual(os.listdir(self.tmp), [])


class WithWine(Stubs):
    def setUp(self):
        super().setUp()
        self.stub("wine", STUB_WINE)
        self.stub("wineserver", STUB_WINESERVER)
        self.callers_prefix = os.path.join(self.folder, "callers-prefix")
        self.env["WINEPREFIX"] = self.callers_prefix

    def test_a_failed_start_leaves_the_callers_wine_alone(self):
        self.stub("Xvfb", STUB_XVFB)
        self.stub("mkfifo", "#!/bin/sh\nexit 1\n")
        result = subprocess.run([os.path.join(SCRIPTS, "with_wine.sh"), "true"], env=self.env,
                                capture_output=True, text=True, timeout=60, check=False)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertNotIn(self.callers_prefix, self.read_log("wine.log"))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_term_while_wine_hangs_cleans_up_at_once(self):
        self.stub("Xvfb", STUB_XVFB)
        wrapper = subprocess.Popen([os.path.join(SCRIPTS, "with_wine.sh"), "true"], env=self.env,
                                   stdin=subprocess.DEVNULL)
        self.addCleanup(wrapper.kill)
        self.assertTrue(wait_for(lambda: "wineserver" in self.read_log("wine.log"), seconds=20))
        wrapper.terminate()
        self.assertEqual(wrapper.wait(timeout=10), 143)
        log = self.read_log("wine.log")
        self.assertRegex(log, r"wineserver \S+/prefix -k")
        self.assertTrue(wait_for(lambda: not alive(self.pids("wineserver.pids")[-1]), seconds=5))
        self.assertNotIn(self.callers_prefix, log)
        self.assertTrue(wait_for(lambda: not alive(self.pids("xvfb.pids")[-1]), seconds=5))
        self.assertEqual(os.listdir(self.tmp), [])


# run-clang-tidy's file selection: the compilation database's files (made absolute) that the
# regular expressions given match (re.search); it logs what it would check.
STUB_RUN_CLANG_TIDY = r"""#!/usr/bin/env python3
import json, os, re, sys
args = sys.argv[1:]
build = args[args.index("-p") + 1]
patterns = [a for i, a in enumerate(args) if not a.startswith("-") and args[i - 1] not in ("-p", "-j")]
checks = [a for a in args if a.startswith("-checks=")]
pattern = re.compile("|".join(patterns))
with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database:
    names = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(database)}
with open(os.path.join(os.environ["STUB_LOG"], "tidy.log"), "a", encoding="utf-8") as log:
    for name in sorted(n for n in names if pattern.search(n)):
        log.write(("include-cleaner " if checks else "all ") + name + "\n")
"""


class Tidy(Stubs):
    def checkout(self, path, files):
        """A checkout at PATH whose build lists FILES (relative to PATH unless absolute)."""
        os.makedirs(os.path.join(path, "scripts"))
        shutil.copy(os.path.join(SCRIPTS, "tidy.sh"), os.path.join(path, "scripts"))
        with open(os.path.join(path, "scripts", "setup.sh"), "w", encoding="utf-8") as setup:
            setup.write("true\n")
        os.makedirs(os.path.join(path, "build"))
        database = [{"directory": os.path.join(path, "build"),
                     "file": os.path.join(path, name), "command": "c++ -c " + name}
                    for name in files]
        with open(os.path.join(path, "build", "compile_commands.json"), "w",
                  encoding="utf-8") as out:
            json.dump(database, out)

    def test_the_filter_matches_the_checkouts_own_files(self):
        own = ["app/main.cpp", "platform/x11/window.cpp", "tests/app/app_test.cpp"]
        cases = [
            # A "+" in the path: read as a pattern, it matches the checkout's files not at all.
            ("c++-work/tallivox", own, []),
            # A "." matches any character: a neighbouring checkout's files would be checked too.
            ("v1.2/tallivox", own, ["../../v1x2/tallivox/app/other.cpp"]),
        ]
        self.stub("run-clang-tidy", STUB_RUN_CLANG_TIDY)
        self.stub("clang-tidy", "#!/bin/sh\necho misc-include-cleaner\n")
        for place, files, others in cases:
            with self.subTest(place=place):
                path = os.path.join(self.folder, "case", place)
                self.checkout(path, files + others)
                log = os.path.join(self.log, "tidy.log")
                if os.path.exists(log):
                    os.remove(log)
                result = subprocess.run(["bash", os.path.join(path, "scripts", "tidy.sh"), "build"],
                                        env=self.env, capture_output=True, text=True, timeout=60,
                                        check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read_log("tidy.log").splitlines(), [
                    "all " + os.path.join(path, "app/main.cpp"),
                    "all " + os.path.join(path, "platform/x11/window.cpp"),
                    "include-cleaner " + os.path.join(path, "tests/app/app_test.cpp")])
                shutil.rmtree(os.path.join(self.folder, "case"))

    def test_a_build_without_the_product_files_fails(self):
        self.stub("run-clang-tidy", STUB_RUN_CLANG_TIDY)
        self.stub("clang-tidy", "#!/bin/sh\necho misc-include-cleaner\n")
        path = os.path.join(self.folder, "tallivox")
        self.checkout(path, ["elsewhere/main.cpp"])
        result = subprocess.run(["bash", os.path.join(path, "scripts", "tidy.sh"), "build"],
                                env=self.env, capture_output=True, text=True, timeout=60,
                                check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no file", result.stderr)


if __name__ == "__main__":
    unittest.main()
