#!/usr/bin/python3
"""The updater started as the walks start it, on a display that Wine cannot open: Explorer
loads no graphics driver and the program can make no window. It must end by itself, within
a bounded time and without a crash, and print the simulated controller's report at its end.
  unreachable_display.py SIMULATED_UPDATER"""

import os
import subprocess
import sys
import time

TIME_LIMIT_S = 60
# The simulated updater's last words, printed after its application module ended.
REPORT = "simulated controller (scenario up-to-date)"


def main():
    program = sys.argv[1]
    env = dict(os.environ, DISPLAY=":q7-no-such-display", Q7_SIMULATED_SCENARIO="up-to-date")
    command = ["wine", "explorer", "/desktop=q7-no-display-%d,800x500" % os.getpid(), program]
    started = time.monotonic()
    # The program inherits Explorer's output: the pipes close when both have ended.
    try:
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        print("WRONG: the program still ran after %d s" % TIME_LIMIT_S)
        return 1
    took = time.monotonic() - started
    crashed = "Unhandled" in result.stderr or "page fault" in result.stderr
    if crashed or REPORT not in result.stdout:
        print("WRONG: after %.1f s; output: %r; errors: %r" % (took, result.stdout[-400:], result.stderr[-800:]))
        return 1
    print("ok: the program ended without a window after %.1f s: %s" % (took, result.stdout.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
