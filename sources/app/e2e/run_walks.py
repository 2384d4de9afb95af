#!/usr/bin/python3
"""Every road of the windowed updater end to end, side by side: each walk on a display, a
Wine desktop and a Wine server of its own, except the second start, which needs the
session's own.
  run_walks.py --program EXE --shipping-program EXE --probe EXE --references DIR --icon ICO --out DIR
--program is the updater with the simulated controller; the shipping program is started once
with the simulator's variables set and must find no controller."""

import argparse
import os
import subprocess
import sys
import time

from wine_servers import ServerPool

WALKS = [
    ("update", "success"), ("update", "detach-fails"), ("update", "no-dfu-return"),
    ("update", "block-fails"), ("update", "not-back"), ("update", "old-revision"),
    ("update", "no-controller-start"), ("close-idle", "up-to-date"), ("quit-during-update", "success"),
    ("quit-during-update", "long-manifestation"), ("close-idle", "success"),
    ("update", "detach-fails-once"), ("shipping", "simulator-variables"),
]


def walk_side_by_side(walker, args, servers):
    """Each walk on a server of its own; the second start on the session's, meanwhile."""
    runs = []
    for (road, scenario), server in zip(WALKS, servers):
        out = os.path.join(args.out, "%s-%s" % (road, scenario))
        if scenario == "no-controller-start":
            command = walker + ["--out", out, "--own-display", "close-idle", "no-controller"]
        elif road == "shipping":
            # The shipping program finds no controller under Wine, whatever the variables say.
            command = walker + ["--program", args.shipping_program, "--simulator-variables", "--out", out,
                                "--own-display", "close-idle", "no-controller"]
        else:
            command = walker + ["--out", out, "--own-display", road, scenario]
        runs.append(("%s %s" % (road, scenario), subprocess.Popen(
            command, env=server.environment(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)))
    # The second start on the session's display, where nothing else of ours runs.
    second = subprocess.run(walker + ["--out", os.path.join(args.out, "second-start"), "second-start"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    ended = []
    for name, process in runs:
        output, _ = process.communicate()
        ended.append((name, process.returncode, output))
    return ended, second


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--shipping-program", "--probe", "--references", "--icon", "--out"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    walker = [sys.executable, os.path.join(here, "walk_updater.py"), "--program", args.program, "--probe", args.probe,
              "--references", args.references, "--icon", args.icon]
    started = time.monotonic()
    try:
        with ServerPool(len(WALKS), os.path.join(args.out, "wine-servers")) as servers:
            print("%d Wine servers of their own ready after %.1f s" % (len(WALKS), time.monotonic() - started))
            runs, second = walk_side_by_side(walker, args, servers.servers)
    except RuntimeError as error:
        print(error)
        return 1
    failed = []
    for name, code, output in runs:
        print("=== %s: %s\n%s" % (name, "ok" if code == 0 else "FAILED", output), flush=True)
        if code != 0:
            failed.append(name)
    print("=== second-start: %s\n%s" % ("ok" if second.returncode == 0 else "FAILED", second.stdout))
    if second.returncode != 0:
        failed.append("second-start")
    print("%d walks in %.1f s; failed: %s" % (len(runs) + 1, time.monotonic() - started, ", ".join(failed) or "none"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
