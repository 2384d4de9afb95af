#!/usr/bin/python3
"""A program a harness starts that does not run is reported with why: the row's or walk's
failure names how Wine's launcher ended and carries what Wine wrote of it, kept in the
row's or walk's folder. Made to fail on purpose: a program that does not exist, and a
wine command that ends at once (a prefix that is no folder); neither is started again.
Only a start that Wine could not make (a wine that fails to map the shared user data once)
is made once more, and the row or walk says so. Needs WINEPREFIX of a Wine
session.

  start_failures_check.py --program EXE --probe EXE --references DIR --icon ICO
                          --resources DIR --font TTF --out DIR

Exit code 0 when every case was reported as it must be."""

import argparse
import os
import subprocess
import sys

from hostile_skins import OWN_SKIN, Row
from wine_servers import ServerPool, WineServer

MISSING = "q7-no-such-program.exe"


class NotAFolder(WineServer):
    """A server whose prefix is a file: wine refuses it and ends at once."""

    def __init__(self, path):
        super().__init__(None, path)
        with open(path, "w") as file:
            file.write("not a prefix\n")


class FailingOnce:
    """A server whose first wine Wine cannot start: it ends at once with exit code 1 and the
    line Wine writes when it fails to map a new process's shared user data; later ones run."""

    def __init__(self, server, folder):
        self.server = server
        self.prefix = server.prefix
        self.bin = os.path.join(folder, "bin")
        os.makedirs(self.bin, exist_ok=True)
        self.failed = os.path.join(folder, "failed-once")
        if os.path.exists(self.failed):
            os.remove(self.failed)
        wine = os.path.join(self.bin, "wine")
        with open(wine, "w") as script:
            script.write('#!/bin/sh\nif [ ! -e "%s" ]; then\n  : > "%s"\n'
                         '  echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: '
                         'c0000018" >&2\n  exit 1\nfi\nexec /usr/bin/wine "$@"\n' % (self.failed, self.failed))
        os.chmod(wine, 0o755)

    def environment(self, **changes):
        env = self.server.environment(**changes)
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "")
        return env


def row_case(name, args, program, server):
    row = Row(OWN_SKIN, argparse.Namespace(**dict(vars(args), program=program)))
    row.folder = os.path.join(os.path.abspath(args.out), name)
    row.run(server)
    return row.failed, "\n".join(row.lines)


def walk_case(name, args, program, server):
    here = os.path.dirname(os.path.abspath(__file__))
    walk = subprocess.run([sys.executable, os.path.join(here, "walk_updater.py"), "--program", program,
                           "--probe", args.probe, "--references", args.references, "--icon", args.icon,
                           "--out", os.path.join(args.out, name), "--own-display", "close-idle", "up-to-date"],
                          env=server.environment(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return walk.returncode != 0, walk.stdout


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--probe", "--references", "--icon", "--resources", "--font", "--out"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    missing = os.path.join(os.path.abspath(args.out), MISSING)
    wrong = []
    with ServerPool(1, os.path.join(args.out, "wine-servers")) as servers:
        server = servers.servers[0]
        not_a_folder = NotAFolder(os.path.join(os.path.abspath(args.out), "prefix-that-is-a-file"))
        # Each case: what the failure must say of the start, and of what Wine wrote.
        cases = [
            # Wine's desktop says nothing when the program it starts is missing: what ran is listed.
            ("row of a missing program", row_case, missing, server,
             ["the program's process was never found", "Wine's launcher still runs", "explorer.exe /desktop=",
              MISSING, "its stderr"]),
            ("row whose wine ends at once", row_case, args.program, not_a_folder,
             ["Wine's launcher ended with exit code", "its stderr", "prefix-that-is-a-file"]),
            ("walk of a missing program", walk_case, missing, server,
             ["no window titled", MISSING, "Wine's desktop that starts the program still runs", "stderr of start 1"]),
            ("walk whose wine ends at once", walk_case, args.program, not_a_folder,
             ["the program ended with exit code", "stderr of start 1", "prefix-that-is-a-file"]),
        ]
        for name, run, program, on, expected in cases:
            failed, report = run(name.replace(" ", "-"), args, program, on)
            print("=== %s\n%s" % (name, report), flush=True)
            absent = [text for text in expected if text not in report]
            if not failed:
                wrong.append("%s: reported as passed" % name)
            elif absent:
                wrong.append("%s: the report lacks %s" % (name, ", ".join(repr(text) for text in absent)))
            elif "started again" in report:
                wrong.append("%s: started again, though Wine did not fail to start it" % name)
        # Only a start that Wine itself could not make is made once more, and says so.
        for name, run in (("row whose first start Wine cannot make", row_case),
                          ("walk whose first start Wine cannot make", walk_case)):
            folder = name.replace(" ", "-")
            failing = FailingOnce(server, os.path.join(os.path.abspath(args.out), folder + "-wine"))
            failed, report = run(folder, args, args.program, failing)
            print("=== %s\n%s" % (name, report), flush=True)
            if failed:
                wrong.append("%s: failed" % name)
            elif report.count("started again: Wine could not start") != 1 or "failed to map" not in report:
                wrong.append("%s: not said once with Wine's line" % name)
    for text in wrong:
        print("WRONG: " + text)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
