#!/usr/bin/env python3
"""Makes the program's icon: one white block digit on black, drawn from the digit table the
program itself draws with (scene/Unit_TNumberVisualizer.cpp), so the icon's digit is the
program's. Writes tallivox-<size>.png for each hicolor size, tallivox.svg, tallivox.ico (the
Windows icon group) and, with --x11, a C++ source with the pixels that the X11 backend gives its
windows (_NET_WM_ICON). The build names the sizes. Python's standard library only.

usage: gen_icon.py DIGIT_TABLE_SOURCE OUTPUT_FOLDER --png SIZE... --ico SIZE... [--x11 SIZE...]
"""
import argparse
import re
import struct
import sys
import zlib
from pathlib import Path

DIGIT = 0  # the program's slashed zero: its own look, unlike any other font's
COLUMNS, ROWS = 12, 11
ROW = re.compile(r'^\s*"([ O]{%d})",' % COLUMNS)


def read_digits(source_text):
    """The ten patterns of the table named kDigits, rows of ' ' and 'O', in table order."""
    start = source_text.find("kDigits[10]")
    if start < 0:
        raise ValueError("no kDigits[10] table in the source")
    rows = []
    for line in source_text[start:].splitlines()[1:]:
        if line.strip() == "};":
            break
        match = ROW.match(line)
        if match:
            rows.append(match.group(1))
    if len(rows) != 10 * ROWS:
        raise ValueError(f"expected {10 * ROWS} rows of {COLUMNS} cells, found {len(rows)}")
    return [rows[d * ROWS:(d + 1) * ROWS] for d in range(10)]


def layout(pattern, size):
    """Where the filled cells go in a size x size square: (cell, left, top) with the pattern's
    ink centred and a margin of a sixteenth of the size."""
    filled = [(r, c) for r, row in enumerate(pattern) for c, cell in enumerate(row) if cell == "O"]
    first_col = min(c for _, c in filled)
    last_col = max(c for _, c in filled)
    first_row = min(r for r, _ in filled)
    last_row = max(r for r, _ in filled)
    width, height = last_col - first_col + 1, last_row - first_row + 1
    margin = size // 16
    cell = max(1, min((size - 2 * margin) // width, (size - 2 * margin) // height))
    left = (size - cell * width) // 2 - cell * first_col
    top = (size - cell * height) // 2 - cell * first_row
    return [(left + c * cell, top + r * cell, cell) for r, c in filled]


def pixels(pattern, size):
    """Rows of booleans, True where the pixel is white."""
    image = [[False] * size for _ in range(size)]
    for x, y, cell in layout(pattern, size):
        for row in range(y, y + cell):
            image[row][x:x + cell] = [True] * cell
    return image


def png(image):
    size = len(image)
    raw = b"".join(b"\0" + b"".join(b"\xff\xff\xff" if on else b"\0\0\0" for on in row)
                   for row in image)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(image):
    """A 32-bit icon image as Windows stores it: a BITMAPINFOHEADER of twice the height (colour
    plus mask), BGRA rows bottom-up, then the 1-bit AND mask (all opaque)."""
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(b"".join(b"\xff\xff\xff\xff" if on else b"\0\0\0\xff" for on in row)
                      for row in reversed(image))
    mask_stride = ((size + 31) // 32) * 4
    return header + colour + b"\0" * (mask_stride * size)


def ico(images):
    """An icon file: the 256 pixel image as PNG (as Windows expects), the others as DIBs."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for image in images:
        size = len(image)
        blob = png(image) if size >= 256 else dib(image)
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                                   offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


def svg(pattern):
    size = 256
    cells = "".join(f'<rect x="{x}" y="{y}" width="{c}" height="{c}"/>'
                    for x, y, c in layout(pattern, size))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
            f'<rect width="{size}" height="{size}" fill="#000"/>\n'
            f'<g fill="#fff">{cells}</g>\n</svg>\n')


def x11_source(images):
    """The C++ definition of kProgramIcon (platform/x11/x11_icon.h): for each image its width,
    its height, then its pixels row by row as 0xAARRGGBB, the layout of _NET_WM_ICON."""
    values = []
    for image in images:
        size = len(image)
        values += [f"{size}u", f"{size}u"]
        values += ["0xFFFFFFFFu" if on else "0xFF000000u" for row in image for on in row]
    lines = [", ".join(values[i:i + 6]) + "," for i in range(0, len(values), 6)]
    return ("// Made by tools/gen_icon.py from the program's digit table: do not edit.\n"
            '#include "platform/x11/x11_icon.h"\n\n'
            "namespace platform::x11 {\n\n"
            "const std::uint32_t kProgramIcon[] = {\n" + "\n".join(lines) + "\n};\n"
            "const std::size_t kProgramIconLength = sizeof kProgramIcon / sizeof kProgramIcon[0];\n\n"
            "}  // namespace platform::x11\n")


def main():
    parser = argparse.ArgumentParser(description="Makes the program's icon files.")
    parser.add_argument("source", type=Path, help="the source file with the digit table")
    parser.add_argument("out", type=Path, help="the folder to write to")
    parser.add_argument("--png", type=int, nargs="+", required=True, help="PNG sizes")
    parser.add_argument("--ico", type=int, nargs="+", required=True, help="sizes in the .ico")
    parser.add_argument("--x11", type=int, nargs="+", default=[],
                        help="sizes in tallivox_icon_x11.cpp, the X11 windows' icon")
    args = parser.parse_args()
    pattern = read_digits(args.source.read_text(encoding="utf-8"))[DIGIT]
    args.out.mkdir(parents=True, exist_ok=True)
    for size in args.png:
        (args.out / f"tallivox-{size}.png").write_bytes(png(pixels(pattern, size)))
    (args.out / "tallivox.svg").write_text(svg(pattern), encoding="utf-8")
    (args.out / "tallivox.ico").write_bytes(ico([pixels(pattern, size) for size in args.ico]))
    if args.x11:
        (args.out / "tallivox_icon_x11.cpp").write_text(
            x11_source([pixels(pattern, size) for size in args.x11]), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
