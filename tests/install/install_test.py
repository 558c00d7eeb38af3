#!/usr/bin/env python3
"""The installed program and the Debian package, as a user gets them.

Installs the build into a staging folder (DESTDIR), checks what a desktop reads there (the
desktop entry, the icons, the documents), runs the program by its desktop entry's Exec line on
the test's Xvfb (caption with a rate, its window class the entry's StartupWMClass, a close request
ending with status 0), then packs the .deb with CPack and checks it with dpkg-deb and lintian.
Run by with_xvfb.sh, which provides DISPLAY.
"""
import argparse
import ctypes
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import wait_for  # noqa: E402  (the shared helper, found beside the other tests)

FPS_CAPTION = re.compile(r"^Tallivox \(by Orvendel\) version [0-9.]+\. FPS: \d+$")
ARGS = None


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def png_pixels(path):
    """Rows of (r, g, b) of an 8-bit RGB PNG without row filters, as the icon generator writes."""
    with open(path, "rb") as file:
        data = file.read()
    position, idat, width = 8, b"", 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, _, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    rows = []
    for start in range(0, len(raw), stride):
        assert raw[start] == 0, "a filtered row"
        line = raw[start + 1:start + stride]
        rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
    return rows


def ink(cells):
    """The rows of a grid of booleans cropped to its True cells."""
    marked = [(y, x) for y, row in enumerate(cells) for x, on in enumerate(row) if on]
    top, bottom = min(y for y, _ in marked), max(y for y, _ in marked)
    left, right = min(x for _, x in marked), max(x for _, x in marked)
    return [row[left:right + 1] for row in cells[top:bottom + 1]]


def request_close(window):
    """What a window manager sends when the user closes a window: WM_DELETE_WINDOW."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x.XFlush(display)
    finally:
        x.XCloseDisplay(display)


def run_by_exec_line(test, entry_path, bin_folder, folder):
    """Runs the desktop entry's Exec line as a launcher would, with BIN_FOLDER first on PATH:
    a window with a rate in its caption and the entry's class, closed with status 0."""
    entry = desktop_entry(entry_path)
    command = shlex.split(entry["Exec"])
    test.assertFalse([word for word in command if word.startswith("%")],
                     "the program takes no arguments")
    env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"])
    test.assertEqual(shutil.which(command[0], path=env["PATH"]),
                     os.path.join(bin_folder, "tallivox"))
    with tempfile.TemporaryFile() as log:
        program = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   cwd=folder)
        try:
            def window_with_rate():
                for window in run(["xdotool", "search", "--name", "FPS: "]).stdout.split():
                    name = run(["xdotool", "getwindowname", window]).stdout.strip()
                    if FPS_CAPTION.match(name):
                        return window
                return None

            window = wait_for(window_with_rate, 60)
            test.assertIsNotNone(window, "no window with a rate in its caption")
            # A dock groups the window under the entry by its class.
            wm_class = run(["xprop", "-id", window, "WM_CLASS"]).stdout
            test.assertIn('"%s"' % entry["StartupWMClass"], wm_class)
            request_close(int(window))
            status = program.wait(60)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        log.seek(0)
        test.assertEqual(status, 0, log.read().decode(errors="replace"))


class Installed(unittest.TestCase):
    """One staged installation, shared by the checks of what it holds and the run."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tallivox-install-")
        cls.stage = os.path.join(cls.folder, "stage")
        result = run([ARGS.cmake, "--install", ARGS.build, "--prefix", "/usr"],
                     env=dict(os.environ, DESTDIR=cls.stage))
        if result.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)
        cls.usr = os.path.join(cls.stage, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.usr, *parts)

    def test_the_files_of_the_installation(self):
        program = self.path("bin", "tallivox")
        self.assertTrue(os.access(program, os.X_OK), program)
        for document in ("README.md", "LICENSE", "copyright"):
            self.assertTrue(os.path.isfile(self.path("share", "doc", "tallivox", document)),
                            document)
        with open(self.path("share", "doc", "tallivox", "copyright"), encoding="utf-8") as file:
            copyright_text = file.read()
        self.assertIn("Copyright: ", copyright_text)
        self.assertIn("License: Expat", copyright_text)
        manual = run(["man", "-l", "-P", "cat",
                      self.path("share", "man", "man1", "tallivox.1.gz")],
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C"))
        self.assertIn("tallivox - measure how fast an OpenGL rendering loop runs", manual.stdout,
                      manual.stderr)
        # Nothing else: a stray file would go into the package too.
        found = sorted(os.path.relpath(os.path.join(root, name), self.usr)
                       for root, _, names in os.walk(self.usr) for name in names)
        expected = sorted(
            ["bin/tallivox", "share/applications/tallivox.desktop",
             "share/icons/hicolor/scalable/apps/tallivox.svg", "share/man/man1/tallivox.1.gz"] +
            ["share/doc/tallivox/" + name
             for name in ("README.md", "LICENSE", "copyright", "changelog.gz")] +
            ["share/icons/hicolor/%sx%s/apps/tallivox.png" % (size, size)
             for size in ARGS.icon_sizes.split(",")])
        self.assertEqual(found, expected)

    def test_desktop_entry_and_icons(self):
        path = self.path("share", "applications", "tallivox.desktop")
        validation = run(["desktop-file-validate", path])
        self.assertEqual(validation.returncode, 0, validation.stdout + validation.stderr)
        self.assertEqual(validation.stdout + validation.stderr, "", "hints or warnings")
        entry = desktop_entry(path)
        for key in ("Name", "Comment", "Categories", "Icon", "Exec"):
            self.assertTrue(entry.get(key), key)
        # The icon theme finds the entry's icon by name at every size, and scalable.
        for size in ARGS.icon_sizes.split(","):
            png = self.path("share", "icons", "hicolor", "%sx%s" % (size, size), "apps",
                            entry["Icon"] + ".png")
            self.assertEqual(png_size(png), (int(size), int(size)), png)
        # Readable at 16x16: white on black, the program's own digit at one pixel per cell.
        sys.path.insert(0, os.path.join(ARGS.source, "tools"))
        import gen_icon  # pylint: disable=import-outside-toplevel
        with open(os.path.join(ARGS.source, "scene", "Unit_TNumberVisualizer.cpp"),
                  encoding="utf-8") as table:
            digit = gen_icon.read_digits(table.read())[gen_icon.DIGIT]
        small = png_pixels(self.path("share", "icons", "hicolor", "16x16", "apps",
                                     entry["Icon"] + ".png"))
        self.assertEqual({pixel for row in small for pixel in row}, {(0, 0, 0), (255, 255, 255)})
        self.assertEqual(ink([[pixel == (255, 255, 255) for pixel in row] for row in small]),
                         ink([[cell == "O" for cell in row] for row in digit]))
        svg = ElementTree.parse(self.path("share", "icons", "hicolor", "scalable", "apps",
                                          entry["Icon"] + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_run_by_the_desktop_entrys_exec_line(self):
        # As a launcher runs it: the command looked up on PATH, where the package puts it.
        run_by_exec_line(self, self.path("share", "applications", "tallivox.desktop"),
                         self.path("bin"), self.folder)


class PackageOnThisSystem(unittest.TestCase):
    """The package as apt installed it on this system (--installed; scripts/debian13.sh installs
    the Debian 12 build's package in a Debian 13 root so)."""

    def test_run_by_the_desktop_entrys_exec_line(self):
        folder = tempfile.mkdtemp(prefix="tallivox-installed-")
        try:
            run_by_exec_line(self, "/usr/share/applications/tallivox.desktop", "/usr/bin", folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class DebianPackage(unittest.TestCase):
    """The .deb that scripts/package.sh makes, packed by CPack from this build."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tallivox-deb-")
        result = run([ARGS.cpack, "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
                      "-G", "DEB", "-B", cls.folder])
        if result.returncode != 0:
            raise RuntimeError("cpack failed:\n" + result.stdout + result.stderr)
        cls.deb = os.path.join(cls.folder, "tallivox_%s_amd64.deb" % ARGS.version)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_control_fields(self):
        info = run(["dpkg-deb", "--field", self.deb])
        self.assertEqual(info.returncode, 0, info.stderr)
        fields = dict(line.split(": ", 1) for line in info.stdout.splitlines()
                      if ": " in line and not line.startswith(" "))
        self.assertEqual(fields["Package"], "tallivox")
        self.assertEqual(fields["Version"], ARGS.version)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Section"], "graphics")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertTrue(fields.get("Description"))
        # The libraries the program links (dpkg-shlibdeps): X11's and Wayland's; libgl1, whose
        # libGL.so.1 it opens at run time; and a frame plugin for libdecor.
        depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",")}
        self.assertLessEqual({"libc6", "libstdc++6", "libx11-6", "libglx0", "libgl1",
                              "libwayland-client0", "libwayland-egl1", "libegl1",
                              "libxkbcommon0", "libdecor-0-0"}, depends)
        self.assertIn("libdecor-0-plugin-1-cairo | libdecor-0-plugin-1",
                      [d.strip() for d in fields["Depends"].split(",")])

    def test_contents_are_the_installation_under_usr_owned_by_root(self):
        listing = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files = {}
        for line in listing.stdout.splitlines():
            mode, owner, _, _, _, name = line.split(None, 5)
            files[name] = (mode, owner)
        self.assertEqual(files["./usr/bin/tallivox"], ("-rwxr-xr-x", "root/root"))
        for name in ("./usr/share/applications/tallivox.desktop",
                     "./usr/share/icons/hicolor/16x16/apps/tallivox.png",
                     "./usr/share/icons/hicolor/256x256/apps/tallivox.png",
                     "./usr/share/doc/tallivox/copyright"):
            self.assertEqual(files.get(name), ("-rw-r--r--", "root/root"), name)

    def test_lintian_finds_no_error(self):
        lintian = run(["lintian", "--fail-on", "error", self.deb])
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        self.assertNotRegex(lintian.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--installed", action="store_true",
                        help="only run the package installed on this system")
    installed = parser.parse_known_args()[0].installed
    for option in ("--build", "--source", "--cmake", "--cpack", "--version", "--icon-sizes"):
        parser.add_argument(option, required=not installed)
    ARGS, rest = parser.parse_known_args()
    tests = ["PackageOnThisSystem"] if installed else ["Installed", "DebianPackage"]
    unittest.main(argv=[sys.argv[0]] + rest + tests, verbosity=2)
