#!/usr/bin/env python3
"""End-to-end test of tallivox.exe under Wine, driven from the X side as a user's desktop would.

Run by with_wine.sh, which provides DISPLAY (a private Xvfb) and WINEPREFIX (a fresh prefix).
The digits are read where a person sees them: from the screen, in the control's place inside the
window. Debian 12's wine 8 never shows a child window's OpenGL drawing on the screen (a packaging
patch), so there, and only on Wine before 9, they are read from the offscreen X window Wine draws
it into (parked under a 1x1 window at -1,-1). The test prints which of the two it read.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import wait_for  # noqa: E402  (the shared helper, found beside the other tests)

# The captions, from the one the build gives (--caption).
CAPTION = None
FPS_CAPTION = None


def configure(args):
    """Takes the command line's arguments; the captions come from the build's."""
    global ARGS, CAPTION, FPS_CAPTION
    ARGS = args
    CAPTION = args.caption
    FPS_CAPTION = re.compile("^" + re.escape(CAPTION) + r"\. FPS: (\d+)$")


MARKER = "planted-opengl32-loaded.txt"
CLIENT = (604, 422)
ARGS = None


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


class Program:
    """tallivox.exe (or another program) run through wine, output to files, never pipes."""

    def __init__(self, exe, cwd, overrides=None, arguments=()):
        env = dict(os.environ)
        if overrides:
            env["WINEDLLOVERRIDES"] = overrides
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["wine", exe, *arguments], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log)

    def wait(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def main_window():
    ids = run(["xdotool", "search", "--name", "^Tallivox \\(by Orvendel\\)"]).split()
    return int(ids[0]) if ids else None


def caption(window):
    return run(["xdotool", "getwindowname", str(window)]).rstrip("\n")


def wine_major():
    """Wine's major version: 8 for "wine-8.0 (Debian 8.0~repack-4)"."""
    match = re.match(r"wine-(\d+)\.", run(["wine", "--version"]))
    if not match:
        raise RuntimeError("cannot tell Wine's version")
    return int(match.group(1))


def client_on_screen(window, client):
    """(x, y) on the screen of the client area of the program's window, or None. The window is
    unmanaged (the prefix's Managed=N), so its X window is the whole Windows window and Wine
    draws the frame in it, as Windows does: borders of one width at the left, the right and the
    bottom, the caption above the client area."""
    geometry = dict(line.split("=", 1) for line in
                    run(["xdotool", "getwindowgeometry", "--shell", str(window)]).split())
    if not geometry:
        return None
    left, top = int(geometry["X"]), int(geometry["Y"])
    width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    border = (width - client[0]) // 2
    if width - client[0] < 0 or (width - client[0]) % 2 or height - client[1] - border < border:
        return None
    return left + border, top + height - border - client[1]


def screen_area(x, y, size):
    """(width, height, rows) of a part of the screen, as a person sees it (the root window)."""
    crop = "%dx%d+%d+%d" % (size + (x, y))
    return ppm(subprocess.run(["import", "-window", "root", "-crop", crop, "-depth", "8", "ppm:-"],
                              capture_output=True, check=True).stdout)


def offscreen_gl_window(client=CLIENT):
    """Wine's X window for the control's OpenGL drawing: client-sized, at -1,-1 on the root."""
    pattern = re.compile(r"^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+-1\+-1$")
    for line in run(["xwininfo", "-root", "-tree"]).splitlines():
        match = pattern.match(line)
        if match and (int(match.group(2)), int(match.group(3))) == client:
            return match.group(1)
    return None


def screenshot(window):
    """(width, height, rows of (r, g, b)) of an X window, through ImageMagick's PPM output."""
    return ppm(subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                              capture_output=True, check=True).stdout)


def ppm(data):
    """(width, height, rows of (r, g, b)) of an 8-bit PPM image."""
    fields = []
    position = 0
    while len(fields) < 4:  # P6 width height maxval, separated by whitespace
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("not an 8-bit PPM image: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def window_icons(window):
    """{size: rows of (r, g, b)} of the icons the window shows (_NET_WM_ICON, which Wine sets
    from the window class's large and small icons)."""
    # As numbers (xprop draws icons as text art unless told the format).
    output = run(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                  " = $0+\n", "_NET_WM_ICON"])
    if "=" not in output:
        return {}
    values = [int(word) for word in output.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        argb = values[2:2 + width * height]
        icons[(width, height)] = [[((p >> 16) & 255, (p >> 8) & 255, p & 255)
                                   for p in argb[y * width:(y + 1) * width]] for y in range(height)]
        values = values[2 + width * height:]
    return icons


def white(pixel):
    return all(channel > 200 for channel in pixel)


def printed_digits():
    """The ten digits as 12 x 11 cells of 16 pixels ("O" white), drawn from (10, 10), 192 pixels
    apart: read from the one printed table the C++ tests use (row by row, digits side by side)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness",
                        "digit_table.h")
    with open(path, encoding="utf-8") as header:
        text = header.read()
    table = text[text.index("kPrintedDigits"):]
    cells = re.findall(r'"([ O]{12})"', table[:table.index("};")])
    if len(cells) != 11 * 10:
        raise RuntimeError("%s: expected 110 rows of cells, found %d" % (path, len(cells)))
    return [[cells[row * 10 + digit] for row in range(11)] for digit in range(10)]


DIGITS = printed_digits()


def read_digits(width, height, rows, shift):
    """(the whole digits shown, whether more are cut off by the right edge, a problem): the
    digits are None, with the problem, when the image is not block digits on black.

    `shift` is how many pixels the image lacks at its left and top edge."""
    def cell_on(left, top):
        on = white(rows[top + 8][left + 8])
        for y in range(top + 1, min(top + 15, height)):
            for x in range(left + 1, min(left + 15, width)):
                if white(rows[y][x]) != on:
                    return None
        return on

    digits = ""
    box = 0
    while 10 - shift + 192 * (box + 1) <= width:
        left0, top0 = 10 - shift + 192 * box, 10 - shift
        cells = []
        for r in range(11):
            line = ""
            for c in range(12):
                on = cell_on(left0 + 16 * c, top0 + 16 * r)
                if on is None:
                    return None, False, "cell %d,%d of box %d is not uniform" % (r, c, box)
                line += "O" if on else " "
            cells.append(line)
        if cells == [" " * 12] * 11:
            break
        if cells not in DIGITS:
            return None, False, "box %d is no digit: %s" % (box, cells)
        digits += str(DIGITS.index(cells))
        box += 1
    cut_left = 10 - shift + 192 * box
    cut = box == len(digits) and any(
        white(rows[y][x]) for y in range(10 - shift, 186 - shift) for x in range(cut_left, width))
    for y in range(height):
        for x in range(width):
            if rows[y][x] not in ((0, 0, 0), (255, 255, 255)):
                return None, False, "neither black nor white at %d,%d: %s" % (x, y, rows[y][x])
            inside = 10 - shift <= y < 186 - shift and x >= 10 - shift
            if not inside and white(rows[y][x]):
                return None, False, "white pixel outside the digits at %d,%d" % (x, y)
    return digits, cut, ""


class WineProgramCase(unittest.TestCase):
    """Starting a Windows program under Wine, and ending it as a user closing its window."""

    def drawing_reader(self, window, client):
        """A function giving (width, height, rows, shift) of the control's drawing as it is now:
        from the screen, or on Wine before 9 from the offscreen window (its copy lacks a pixel at
        the left and top: shift 1). Says which on standard error."""
        if wine_major() >= 9:
            place = wait_for(lambda: client_on_screen(window, client), 10)
            self.assertIsNotNone(place, "no %dx%d client area in the window; windows:\n%s"
                                 % (client + (run(["xwininfo", "-root", "-tree"]),)))
            print("\nprogram_test: digits read from the screen, the control at %d,%d" % place,
                  file=sys.stderr)
            return lambda: screen_area(*place, client) + (0,)
        gl_window = offscreen_gl_window(client)
        self.assertIsNotNone(gl_window, "no %dx%d offscreen window; windows:\n%s"
                             % (client + (run(["xwininfo", "-root", "-tree"]),)))
        print("\nprogram_test: digits read from Wine's offscreen window %s (Wine before 9 shows "
              "none on the screen)" % gl_window, file=sys.stderr)

        def offscreen():
            width, height, rows = screenshot(gl_window)
            return width, height, rows, client[0] - width

        return offscreen

    def start(self, exe, cwd, overrides=None, arguments=()):
        program = Program(exe, cwd, overrides, arguments)
        self.addCleanup(program.kill)
        return program

    def close_and_expect_status_0(self, program, window):
        # The close request a window manager sends, from the tests' own X client.
        subprocess.run([ARGS.x_client, "close", str(window)], check=True)
        status = program.wait(20)
        self.assertEqual(status, 0, "exit status; output:\n" + program.output())

    def wait_for_fps(self, program):
        window = wait_for(main_window, 30)
        self.assertIsNotNone(window, "no Tallivox window; output:\n" + program.output())
        # The first interval spans the start-up, so on a busy machine it may show a rate of 0;
        # a later one, over drawing alone, may not.
        def positive_rate():
            match = FPS_CAPTION.match(caption(window))
            return match if match and int(match.group(1)) > 0 else None

        seen = wait_for(positive_rate, 15)
        self.assertIsNotNone(seen, "caption stayed '%s'" % caption(window))
        return window, int(seen.group(1))


class TallivoxOnWine(WineProgramCase):
    def test_caption_digits_advancing_and_a_close_request_ending_with_status_0(self):
        with tempfile.TemporaryDirectory() as folder:
            program = self.start(ARGS.program, folder)
            window = wait_for(main_window, 30)
            self.assertIsNotNone(window, "no Tallivox window; output:\n" + program.output())
            self.assertTrue(caption(window).startswith(CAPTION))
            window, fps = self.wait_for_fps(program)
            self.assertGreater(fps, 0)

            # The window shows the program's own icon (the class icon), large and small.
            icons = window_icons(window)
            for size in ((32, 32), (16, 16)):
                self.assertIn(size, icons, "window icons: %s" % sorted(icons))
                png = os.path.join(ARGS.icons, "tallivox-%d.png" % size[0])
                expected = ppm(subprocess.run(["convert", png, "-depth", "8", "ppm:-"],
                                              capture_output=True, check=True).stdout)[2]
                self.assertEqual(icons[size], expected, "the %dx%d icon" % size)

            drawing = self.drawing_reader(window, CLIENT)
            readings = []
            for _ in range(2):
                width, height, rows, shift = drawing()
                self.assertIn(shift, (0, 1))
                digits, cut, problem = read_digits(width, height, rows, shift)
                self.assertIsNotNone(digits, problem)
                self.assertNotEqual(digits, "", "no digits at (10, 10)")
                readings.append((digits, cut, rows))
                time.sleep(0.5)
            # Only three digits fit whole; a fourth shows cut at the right edge.
            (first, first_cut, first_rows), (second, second_cut, second_rows) = readings
            self.assertNotEqual(first_rows, second_rows, "the drawing did not change")
            if not first_cut and not second_cut:
                self.assertGreater(int(second), int(first), "the frame number did not advance")
            elif len(second) + second_cut == len(first) + first_cut:
                self.assertGreaterEqual(int(second), int(first), "the frame number went back")
            else:
                self.assertGreater(len(second) + second_cut, len(first) + first_cut,
                                   "the frame number lost digits")
            self.close_and_expect_status_0(program, window)

    def test_a_planted_opengl32_is_not_loaded(self):
        # opengl32=n,b gives Windows' search order, under which a load-time import takes a
        # library beside the program; the control run shows the planted file would be loaded so.
        overrides = "mscoree,mshtml=;opengl32=n,b"
        with tempfile.TemporaryDirectory() as root:
            beside = os.path.join(root, "beside")
            working = os.path.join(root, "working")
            for folder in (beside, working):
                os.mkdir(folder)
                shutil.copy(ARGS.planted, os.path.join(folder, "opengl32.dll"))
            shutil.copy(ARGS.program, beside)
            shutil.copy(ARGS.load_time_import, beside)

            control = self.start(os.path.join(beside, os.path.basename(ARGS.load_time_import)),
                                 beside, overrides)
            control.wait(30)
            self.assertTrue(os.path.exists(os.path.join(beside, MARKER)),
                            "the control program did not load the planted library: the check "
                            "below would prove nothing; output:\n" + control.output())
            os.remove(os.path.join(beside, MARKER))

            cases = [("planted in the working folder", ARGS.program, working),
                     ("planted beside the program",
                      os.path.join(beside, os.path.basename(ARGS.program)), beside)]
            for what, exe, cwd in cases:
                with self.subTest(what):
                    program = self.start(exe, cwd, overrides)
                    window, _ = self.wait_for_fps(program)
                    self.close_and_expect_status_0(program, window)
                    for folder in (beside, working):
                        self.assertFalse(os.path.exists(os.path.join(folder, MARKER)),
                                         "loaded from " + folder)


class TallivoxOnWineAt150Percent(WineProgramCase):
    """Run in a prefix whose display is at 144 DPI (WITH_WINE_LOG_PIXELS=144): the form, designed
    at 96, gets a client area of 906 x 633 pixels; the digits stay 16-pixel cells."""

    def test_the_form_is_scaled_and_the_digits_stay_in_physical_pixels(self):
        scaled = (906, 633)
        with tempfile.TemporaryDirectory() as folder:
            program = self.start(ARGS.program, folder)
            window, _ = self.wait_for_fps(program)
            width, height, rows, shift = self.drawing_reader(window, scaled)()
            self.assertIn(shift, (0, 1))
            digits, _, problem = read_digits(width, height, rows, shift)
            self.assertIsNotNone(digits, problem)
            self.assertNotEqual(digits, "", "no digits at (10, 10)")
            self.close_and_expect_status_0(program, window)


class TallivoxExecutable(WineProgramCase):
    """The file itself: what it imports, its subsystem, and the resources Windows reads."""

    def test_a_gui_program_importing_system_dlls_only(self):
        dump = run([ARGS.objdump, "-p", ARGS.program])
        imports = {line.split(":", 1)[1].strip().lower()
                   for line in dump.splitlines() if "DLL Name:" in line}
        self.assertTrue(imports, dump)
        self.assertLessEqual(imports, {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"})
        # The system OpenGL library is loaded from the system folder at run time instead.
        self.assertNotIn("opengl32.dll", imports)
        self.assertRegex(dump, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        # Windows 8 (6.2) or later: the DLL search rule the program sets first is a kernel32
        # import that came with 8, so Vista and 7 must refuse the file at load.
        self.assertIn("SetDefaultDllDirectories", 
                      dump.split("DLL Name: KERNEL32.dll", 1)[-1].split("DLL Name:", 1)[0])
        for field in ("SubsystemVersion", "OSystemVersion"):
            self.assertRegex(dump, r"Major%s\s+6\n" % field)
            self.assertRegex(dump, r"Minor%s\s+2\n" % field)

    def test_manifest_and_version_resource(self):
        file = run(["winepath", "-w", ARGS.program]).strip()
        with tempfile.TemporaryDirectory() as folder:
            reader = self.start(ARGS.resource_reader, folder, arguments=(file,))
            self.assertEqual(reader.wait(30), 0, reader.output())
            output = reader.output()
        lines = output.splitlines()
        # The program's icon is the file's first icon group, with every size the build made.
        self.assertIn("ICON_GROUP=1", lines)
        self.assertIn("ICON_SIZES=" + ",".join(
            "%sx%s" % (size, size) for size in ARGS.icon_sizes.split(",")), lines)
        for line in ("ProductName=Tallivox", "ProductVersion=" + ARGS.version,
                     "FileVersion=" + ARGS.version,
                     "OriginalFilename=tallivox.exe"):
            self.assertIn(line, lines)
        manifest = output[output.index("<?xml"):]
        # The manifest's four numbers are the build's version too (x.yy as x.y.0.0).
        numbers = [str(int(part)) for part in ARGS.version.split(".")]
        self.assertIn('name="Orvendel.Tallivox" version="%s"' % ".".join(numbers + ["0", "0"]),
                      manifest)
        for needle in ('<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">'
                       'true/pm</dpiAware>',
                       '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">'
                       'PerMonitorV2, PerMonitor</dpiAwareness>',
                       'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                       '<requestedExecutionLevel level="asInvoker"'):
            self.assertIn(needle, " ".join(manifest.split()))
        # The Windows versions it is written for, those its imports run on: 8, 8.1, 10.
        supported = re.findall(r'<supportedOS Id="\{([0-9a-f-]+)\}"/>', manifest)
        self.assertEqual(supported, ["4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                     "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                     "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"])


class TallivoxOnWineWithoutGlx(WineProgramCase):
    """Run on a display without GLX (WITH_WINE_XVFB_OPTIONS="-extension GLX"), where Wine offers
    no pixel format: the control's two-box report comes for real and the program goes on."""

    def read_box(self, folder):
        reader = self.start(ARGS.box_reader, folder)
        self.assertEqual(reader.wait(40), 0, "no message box; output:\n" + reader.output())
        return reader.output().splitlines()[-3:]

    def test_no_pixel_format_shows_the_two_boxes_and_the_program_goes_on(self):
        with tempfile.TemporaryDirectory() as folder:
            program = self.start(ARGS.program, folder)
            # The form is made but not shown yet: the boxes are owned by no window (task-modal),
            # or they would have no taskbar button and vanish when the user switches away.
            self.assertEqual(self.read_box(folder),
                             ["Tallivox", "ChoosePixelFormat failed.", "owner: none"])
            caption_line, text, owner = self.read_box(folder)
            self.assertEqual(caption_line, "Tallivox")
            self.assertRegex(text, r"^GetLastError: \d+$")
            self.assertEqual(owner, "owner: none")

            window = wait_for(main_window, 30)
            self.assertIsNotNone(window, "no Tallivox window; output:\n" + program.output())
            time.sleep(1.5)  # long enough for a caption update, had any frame been drawn
            self.assertIsNone(program.process.poll(), "the program ended")
            self.assertEqual(caption(window), CAPTION)
            self.close_and_expect_status_0(program, window)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--x-client", required=True)
    parser.add_argument("--planted", required=True)
    parser.add_argument("--load-time-import", required=True)
    parser.add_argument("--box-reader", required=True)
    parser.add_argument("--resource-reader", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--icons", required=True, help="the folder of the build's icon files")
    parser.add_argument("--icon-sizes", required=True,
                        help="the sizes in tallivox.ico, comma-separated")
    parser.add_argument("--version", required=True, help="the version the build gives")
    parser.add_argument("--caption", required=True, help="the caption the build gives")
    ARGS, rest = parser.parse_known_args()
    configure(ARGS)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
