"""The program's version is written in one place, the top-level CMakeLists.txt; everything else
takes it from the build (the generated tallivox_version.h, the build folder's
tallivox_caption.txt, the configured Windows manifest and resource, the packages). This check
fails on a version literal anywhere else in the tree, so that a new version is one line.

usage: version_once_test.py --source DIR --version X.Y [unittest options]"""

import argparse
import os
import re
import subprocess
import sys
import unittest

ARGS = None
# The one place, and this file's own table of examples.
ALLOWED = ("CMakeLists.txt", "tests/tree/version_once_test.py")
# A recorded benchmark run names the version it measured.
RECORDS = ("bench/example/",)


def patterns(version):
    """What counts as the version written out: the version after the word "version" (a caption,
    a manifest, a command line), the caption's text before any version, and the four numbers
    of Windows' forms (x.y.0.0 or x,y,0,0 for x.yy) anywhere."""
    numbers = [str(int(part)) for part in version.split(".")]
    numbers += ["0"] * (4 - len(numbers))
    return [
        re.compile(r"(?i)\bversion\W{0,3}" + re.escape(version) + r"(?![\d.])"),
        re.compile(r"\(by Orvendel\) version \d"),
        re.compile(r"(?<![\d.])" + r"\.".join(numbers) + r"(?![\d.])"),
        re.compile(r"(?<![\d,])" + r",\s*".join(numbers) + r"(?![\d,])"),
    ]


def tree_files(source):
    """The files of the tree: git's own list (tracked, and new files it does not ignore) in a
    checkout, else every file outside build folders and hidden ones."""
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True, check=True).stdout
        return [name for name in listed.decode().split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = [d for d in subfolders if not d.startswith(".") and
                         not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
        found += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    return found


def offending_lines(source, version):
    """(file, line number, line) for every version literal outside the allowed places."""
    checks = patterns(version)
    found = []
    for name in tree_files(source):
        if name in ALLOWED or name.startswith(RECORDS):
            continue
        path = os.path.join(source, name)
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue  # images, archives
        for number, line in enumerate(data.decode("utf-8", "replace").splitlines(), 1):
            if any(check.search(line) for check in checks):
                found.append((name, number, line.strip()))
    return found


class VersionOnce(unittest.TestCase):
    def test_what_counts_as_a_version_literal(self):
        checks = patterns("2.05")
        cases = [
            ('caption = "Tallivox (by Orvendel) version 2.05"', True),
            ("'Tallivox (by Orvendel) version 1.2'", True),  # an old or a new one alike
            ('<assemblyIdentity name="Orvendel.Tallivox" version="2.5.0.0"/>', True),
            ("FILEVERSION 2,5,0,0", True),
            ("project(Tallivox VERSION 2.05 LANGUAGES CXX)", True),
            ("--version 2.05", True),
            ('"over_2x_median": 2.0527,', False),
            ("caption vs swaps: worst 2.05% over 5 intervals", False),
            ('version="6.0.0.0"', False),
            ("FILEVERSION @TV_VERSION_MAJOR@,@TV_VERSION_MINOR@,0,0", False),
            ("#define TALLIVOX_VERSION \"@PROJECT_VERSION@\"", False),
            ("12.5.0.0 and 2.5.0.01", False),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(any(check.search(line) for check in checks), expected)

    def test_no_version_literal_outside_cmakelists(self):
        found = offending_lines(ARGS.source, ARGS.version)
        self.assertEqual(found, [], "the version is written only in CMakeLists.txt's project(); "
                         "take it from the build instead:\n" +
                         "\n".join("%s:%d: %s" % item for item in found))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
