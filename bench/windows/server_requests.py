"""Counts the wineserver requests per frame of tallivox.exe and of the bare Win32 + WGL loop (GL in
a child window, with and without the program's paint-cycle calls), from Wine's server trace
(WINEDEBUG=+server): which requests each frame costs, and which of them the program adds.

bench/windows/run.sh --requests builds everything and calls this under scripts/with_wine.sh,
which gives a private display and a fresh Wine prefix."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import win32_analysis as wa  # noqa: E402

# The trace slows every request down, so the rates here are not the benchmark's.
RATE_CAPTIONS = 6  # start-up interval and five whole ones


def trace(command, path, timeout):
    """Runs `command` under Wine with the server trace in `path` until it has shown its rate
    RATE_CAPTIONS times (or `timeout` seconds passed), then ends it."""
    environment = dict(os.environ, WINEDEBUG="+server")
    with open(path, "w") as log:
        # Output to a file: Wine's helper processes keep pipes open.
        process = subprocess.Popen(["wine", *command], stdout=subprocess.DEVNULL, stderr=log,
                                   stdin=subprocess.DEVNULL, env=environment)
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.5)
            with open(path, errors="replace") as log:
                if sum(1 for line in log if wa.RATE_CAPTION.search(line)) >= RATE_CAPTIONS:
                    break
    finally:
        process.kill()
        process.wait()
        # The server of this prefix ends too, so the next side starts as this one did.
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-w"], check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="tallivox.exe")
    parser.add_argument("--reference", required=True, help="reference_loop_win32.exe")
    parser.add_argument("--timeout", type=float, default=90.0, help="seconds per side at most")
    args = parser.parse_args()
    program, reference = os.path.abspath(args.program), os.path.abspath(args.reference)
    sides = [("tallivox", [program]), ("paint child", [reference, "child-paint"]),
             ("bare child", [reference, "child"])]
    counts = {}
    with tempfile.TemporaryDirectory(prefix="tallivox-requests-") as workdir:
        for side, command in sides:
            path = os.path.join(workdir, side.replace(" ", "-") + ".log")
            trace(command, path, args.timeout)
            with open(path, errors="replace") as log:
                counts[side] = wa.requests_per_frame(log.read())
    print("wineserver requests per frame of the thread that draws (WINEDEBUG=+server; frames "
          "from the rate captions, start-up left out)")
    names = sorted({name for count in counts.values() if count for name in count.per_frame},
                   key=lambda name: -max(c.per_frame.get(name, 0) for c in counts.values() if c))
    print(f"  {'request':<24}" + "".join(f"{side:>13}" for side, _ in sides))
    for name in names:
        values = [counts[side].per_frame.get(name, 0.0) if counts[side] else None
                  for side, _ in sides]
        if max(v or 0.0 for v in values) < 0.05:
            continue  # once-a-second work (the caption) and start-up stragglers
        print(f"  {name:<24}" + "".join(f"{'-' if v is None else format(v, '.2f'):>13}"
                                        for v in values))
    totals = [sum(counts[side].per_frame.values()) if counts[side] else None for side, _ in sides]
    frames = [counts[side].frames if counts[side] else None for side, _ in sides]
    print(f"  {'all requests':<24}" + "".join(
        f"{'-' if v is None else format(v, '.2f'):>13}" for v in totals))
    print(f"  {'frames counted':<24}" + "".join(f"{'-' if v is None else v:>13}" for v in frames))
    return 0 if None not in totals else 1


if __name__ == "__main__":
    sys.exit(main())
