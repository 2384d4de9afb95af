#!/usr/bin/python3
"""Rows side by side each run on a Wine server of their own: a neighbour's server, however
busy, cannot delay a row's window. The busiest server is one that answers nothing: the first
row's server is stopped (SIGSTOP) before its row starts, and the second row, started beside
it, must still show its window within the row's limit and pass, while the first shows none. On a shared server the second row would wait with the first.
Needs WINEPREFIX of a Wine session.

  own_servers_check.py --program EXE --resources DIR --font TTF --out DIR

Exit code 0 when the rule held."""

import argparse
import os
import signal
import sys
import threading

from hostile_skins import OWN_SKIN, Row
from wine_servers import ServerPool


def run_row(name, args, server):
    row = Row(OWN_SKIN, args)
    row.folder = os.path.join(os.path.abspath(args.out), name)
    row.run(server)
    print("=== %s: %s\n    %s" % (name, "FAILED" if row.failed else "ok", "\n    ".join(row.lines)), flush=True)
    return row


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--resources", "--font", "--out"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    wrong = []
    with ServerPool(2, os.path.join(args.out, "wine-servers")) as servers:
        busy_server, own_server = servers.servers
        alone = run_row("alone", args, own_server)
        if alone.failed:
            wrong.append("the row failed alone, before any neighbour ran")
        stopped = busy_server.server_pids()
        if len(stopped) != 1:
            print("WRONG: the neighbour's server should be one process, found %s" % stopped)
            return 1
        os.kill(stopped[0], signal.SIGSTOP)
        rows = {}
        try:
            neighbour = threading.Thread(target=lambda: rows.update(neighbour=run_row("neighbour", args,
                                                                                      busy_server)))
            neighbour.start()
            beside = run_row("beside-a-stopped-server", args, own_server)
            neighbour.join()
        finally:
            os.kill(stopped[0], signal.SIGCONT)
        if beside.failed:
            wrong.append("the row beside a neighbour whose server answers nothing failed")
        if not rows["neighbour"].failed:
            wrong.append("the neighbour's row showed its window though its server was stopped: the check proves nothing")
    print("window alone: %s; beside a stopped server: %s" % (
        next((line for line in alone.lines if line.startswith("window")), "none"),
        next((line for line in beside.lines if line.startswith("window")), "none")))
    for text in wrong:
        print("WRONG: " + text)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
