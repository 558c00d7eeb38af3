"""The Windows benchmark's arithmetic and the reading of what Wine leaves on the X server: where a
window's OpenGL surface is, how the sides are ordered in a round and the ratios between them.
Pure functions, no processes."""

import re

# One window of "xwininfo -root -tree": id, WIDTHxHEIGHT+X+Y (relative), then +X+Y (absolute).
TREE_LINE = re.compile(
    r"^(\s*)(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$")


class TreeWindow:
    def __init__(self, window, depth, width, height, x, y, parent):
        self.window, self.depth = window, depth
        self.width, self.height, self.x, self.y = width, height, x, y
        self.parent = parent


def parse_tree(text):
    """The windows of an "xwininfo -root -tree" listing, each with its parent (None at the top)."""
    windows, stack = [], []  # stack: (indent, window) of the open ancestors
    for line in text.splitlines():
        match = TREE_LINE.match(line)
        if not match:
            continue
        indent = len(match.group(1))
        while stack and stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][1] if stack else None
        window = int(match.group(2), 16)
        windows.append(TreeWindow(window, len(stack), int(match.group(3)), int(match.group(4)),
                                  int(match.group(5)), int(match.group(6)), parent))
        stack.append((indent, window))
    return windows


def gl_surface(tree_text, top, width, height):
    """The X window that shows a Wine program's OpenGL drawing of width x height pixels, or None.

    A top-level GL window draws into a client-sized X window inside the window `top`. A child GL
    window draws into an offscreen one that Wine parks at -1,-1 on the root; with more than one
    such window nothing tells which is ours, so None (look again later)."""
    windows = parse_tree(tree_text)
    parents = {w.window: w.parent for w in windows}

    def inside_top(window):
        while window is not None:
            if window == top:
                return True
            window = parents.get(window)
        return False

    sized = [w for w in windows if (w.width, w.height) == (width, height) and w.window != top]
    inner = [w.window for w in sized if inside_top(w.parent)]
    if inner:
        return inner[0]
    offscreen = [w.window for w in sized if (w.x, w.y) == (-1, -1)]
    return offscreen[0] if len(offscreen) == 1 else None


def rotation(sides, round_index):
    """The sides in the order of round `round_index` (from 1): each round starts one further on,
    so every side takes every place and slow drift of the machine cancels out."""
    shift = (round_index - 1) % len(sides)
    return sides[shift:] + sides[:shift]


def ratio(numerator, denominator):
    if numerator is None or not denominator:
        return None
    return numerator / denominator


def per_frame_us(cpu_seconds, fps, seconds):
    """CPU time per frame in microseconds, over `seconds` run at a mean rate of `fps`."""
    if cpu_seconds is None or not fps or seconds <= 0:
        return None
    return cpu_seconds / (fps * seconds) * 1e6


def environ_value(environ_bytes, key):
    """A variable of a /proc/PID/environ image, or None."""
    for entry in environ_bytes.split(b"\0"):
        name, sep, value = entry.partition(b"=")
        if sep and name.decode(errors="replace") == key:
            return value.decode(errors="replace")
    return None


# A request as Wine's server trace (WINEDEBUG=+server) writes it: "0024: get_message( ... )"; the
# reply lines ("0024: get_message() = 0 { ... }") do not match.
SERVER_REQUEST = re.compile(r"^([0-9a-f]{4,8}): ([a-z_0-9]+)\( ")
RATE_CAPTION = re.compile(r'set_window_text\( handle=\w+, text=L".*\. FPS: (\d+)" \)')


class RequestCount:
    def __init__(self, frames, per_frame):
        self.frames = frames  # frames over the intervals counted
        self.per_frame = per_frame  # request name -> requests per frame


def requests_per_frame(trace_text):
    """Wineserver requests per frame of the thread that shows the rate in its caption, from a
    +server trace, or None when fewer than two whole rate intervals are in it.

    The first interval (start-up) is left out. Each later caption closes an interval of about one
    second and its rate stands for the frames of that interval; the requests counted are the
    thread's own between the first caption counted and the last, the caption updates included."""
    requests = []  # (thread, name, rate or None), in trace order
    for line in trace_text.splitlines():
        match = SERVER_REQUEST.match(line)
        if not match:
            continue
        caption = RATE_CAPTION.search(line) if match.group(2) == "set_window_text" else None
        requests.append((match.group(1), match.group(2),
                         int(caption.group(1)) if caption else None))
    captions = [index for index, request in enumerate(requests) if request[2] is not None]
    if len(captions) < 3:
        return None
    thread = requests[captions[0]][0]
    captions = [index for index in captions if requests[index][0] == thread]
    if len(captions) < 3:
        return None
    first, last = captions[0], captions[-1]
    frames = sum(requests[index][2] for index in captions[1:])
    if frames == 0:
        return None
    counts = {}
    for owner, name, _ in requests[first + 1:last + 1]:
        if owner == thread:
            counts[name] = counts.get(name, 0) + 1
    return RequestCount(frames, {name: count / frames for name, count in counts.items()})
