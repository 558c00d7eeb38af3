"""Waiting with a deadline, for the test scripts that watch a program from outside."""
import time


def wait_for(what, seconds, step=0.1):
    """What `what()` answers once it is true, or None when `seconds` pass without that."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(step)
    return None
