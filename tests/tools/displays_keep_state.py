#!/usr/bin/python3
"""Each X display the project's scripts start serves a later client as the first one left
it. An Xvfb that resets when its last client leaves (after setxkbmap, before Wine connects)
drops what was set and refuses connections while it resets: Wine then loads no graphics
driver, and a program started on that display ends at once without a window.
  displays_keep_state.py source-root"""

import os
import signal
import subprocess
import sys

root = sys.argv[1]
sys.path.insert(0, os.path.join(root, "sources", "app", "e2e"))
from walk_updater import start_xvfb  # noqa: E402

PROBE = "Q7_DISPLAY_PROBE"


def walk_display():
    xvfb, display = start_xvfb()
    return display, lambda: (xvfb.terminate(), xvfb.wait())


def session_display():
    shell = '. "$1/tools/wine-session.sh" && wine_session_display >&2 && echo "$DISPLAY $_wine_session_xvfb"'
    output = subprocess.run(["bash", "-c", shell, "bash", root], capture_output=True, text=True, check=True).stdout
    display, pid = output.split()
    return display, lambda: os.kill(int(pid), signal.SIGTERM)


CASES = [("a walk's own display", walk_display), ("a Wine session's display", session_display)]


def xprop(display, *arguments):
    return subprocess.run(["xprop", "-display", display, "-root"] + list(arguments), capture_output=True, text=True)


def main():
    failures = 0
    for name, start in CASES:
        display, stop = start()
        try:
            # The first client leaves, as setxkbmap does; the next one connects at once.
            xprop(display, "-f", PROBE, "8s", "-set", PROBE, "kept")
            found = xprop(display, PROBE)
        finally:
            stop()
        if found.returncode == 0 and '"kept"' in found.stdout:
            print("ok: %s" % name)
        else:
            print("WRONG: %s: the next client found %r (exit code %d, %s)"
                  % (name, found.stdout.strip(), found.returncode, found.stderr.strip()))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
