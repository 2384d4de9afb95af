"""Wine servers of their own for programs that run side by side.

One wineserver answers every Wine process of its prefix, one request at a time: programs
that shared the session's would each wait in the others' queue, and a program's time to
its window would measure its neighbours. Each server here runs on a copy of the session's
prefix, made when the pool opens, and is booted (Wine's services started) before anything
of a test runs on it, so a program's time on it starts at its own launcher.

    with ServerPool(count, folder) as pool:
        with pool.server() as server:
            subprocess.Popen(["wine", ...], env=server.environment(DISPLAY=...))
"""

import os
import queue
import shutil
import subprocess
import threading
import time

# What Wine prints of its own for a program a test starts: its errors, which say why a
# program did not start or ended (a missing file, a failed connection to the display).
WINE_ERRORS = "-all,err+all"
# What a failed row or walk prints of a program's stderr, from its end.
STDERR_TAIL_LINES = 40
# How long a server and its programs may take to end after wineserver -k before they are killed.
STOP_SECONDS = 10
# Wine's modules and language tables, nine tenths of a prefix's 700 MB: a copy shares them
# with the session's prefix by hard links, as Wine only reads them (only an update of the
# prefix rewrites them, and the copy keeps the session's update stamp, so none runs).
# Everything else, the registry first, is copied.
SHARED_KINDS = {".acm", ".ax", ".com", ".cpl", ".dll", ".drv", ".ds", ".exe", ".msstyles", ".nls", ".ocx",
                ".sys", ".tlb"}


# Wine's own lines of a process that Wine could not start: it ended at once, before the
# program ran. Seen under load once in about 1,200 starts of a row's launcher, which ended
# with exit code 1 and this line alone. Such a start, and only such, is made once more.
WINE_START_FAILURES = ("failed to map the shared user data",)


def wine_start_failure(path):
    """The line of a program's stderr file that says Wine could not start the process, or None."""
    try:
        with open(path, errors="replace") as stderr:
            return next((line.strip() for line in stderr if any(failure in line for failure in WINE_START_FAILURES)),
                        None)
    except OSError:
        return None


def stderr_report(path, what):
    """The end of a program's stderr file, Wine's own errors among it: a heading line named
    what, then the lines."""
    try:
        with open(path, errors="replace") as stderr:
            lines = [line.rstrip() for line in stderr if line.strip()]
    except OSError as error:
        return ["%s (%s) could not be read: %s" % (what, path, error)]
    if not lines:
        return ["%s (%s) is empty" % (what, path)]
    shown = lines[-STDERR_TAIL_LINES:]
    return ["%s (%s), %s:" % (what, path, "%d line%s" % (len(lines), "s"[:len(lines) - 1]) if len(shown) == len(lines)
                              else "the last %d of %d lines" % (len(shown), len(lines)))] + [
        "  | " + line for line in shown]


def processes_with(variable, value):
    """The Linux processes whose environment holds variable=value."""
    wanted = ("%s=%s" % (variable, value)).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return None


def wait_gone(pids, seconds):
    """True when none of the processes is left (or left a zombie) within the time."""
    until = time.monotonic() + seconds
    while True:
        left = [pid for pid in pids if os.path.exists("/proc/%d" % pid) and not is_zombie(pid)]
        if not left or time.monotonic() > until:
            return not left
        time.sleep(0.05)


def is_zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def copy_prefix(source, target):
    """A prefix of its own, sharing the session's modules: the drives stay links."""
    for folder, folders, files in os.walk(source):
        into = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(into)
        shutil.copystat(folder, into)
        for name in folders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), os.path.join(into, name))
            elif name in files and os.path.splitext(name)[1].lower() in SHARED_KINDS:
                try:
                    os.link(path, os.path.join(into, name))
                except OSError:  # another file system than the session's
                    shutil.copy2(path, os.path.join(into, name))
            elif name in files:
                shutil.copy2(path, os.path.join(into, name))
        # os.walk lists a link to a folder among the folders; it is copied above, not entered.
        folders[:] = [name for name in folders if not os.path.islink(os.path.join(folder, name))]


class WineServer:
    """A copy of the session's prefix with a persistent wineserver of its own."""

    def __init__(self, session_prefix, prefix):
        self.session_prefix = session_prefix
        self.prefix = prefix

    def environment(self, **changes):
        """The environment of a Wine program on this server: the test's, this prefix, and the
        given changes."""
        env = dict(os.environ, WINEPREFIX=self.prefix)
        env.update(changes)
        return env

    def start(self):
        # What a run that was killed left of this server goes first.
        self.stop()
        copy_prefix(self.session_prefix, self.prefix)
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        subprocess.run(["wineserver", "-p"], env=env, check=True)
        # Wine's services start with the first program and live on: started here, with
        # stdio on /dev/null, they hold no test's output open and cost no test its time.
        subprocess.run(["wineboot"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)

    def server_pids(self):
        """The wineserver of this prefix (a list, empty when none runs)."""
        return [pid for pid in processes_with("WINEPREFIX", self.prefix)
                if os.path.basename((command_line(pid) or "").split(" ")[0]).startswith("wineserver")]

    def stop(self):
        if not os.path.isdir(self.prefix):
            return
        pids = processes_with("WINEPREFIX", self.prefix)
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if not wait_gone(pids, STOP_SECONDS):
            for pid in pids:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
            wait_gone(pids, STOP_SECONDS)
        shutil.rmtree(self.prefix, ignore_errors=True)


class ServerPool:
    """count servers, each on its own copy of the session's prefix under folder, lent out one
    user at a time."""

    def __init__(self, count, folder):
        self.session = os.environ.get("WINEPREFIX")
        self.servers = [WineServer(self.session, os.path.join(os.path.abspath(folder), "server-%d" % (i + 1)))
                        for i in range(count)]
        self.free = queue.Queue()

    def __enter__(self):
        if not self.session or not os.path.isfile(os.path.join(self.session, "system.reg")):
            raise RuntimeError("no Wine session's prefix in WINEPREFIX to copy: %r" % self.session)
        errors = []

        def start(server):
            try:
                server.start()
            except (OSError, subprocess.CalledProcessError) as error:
                errors.append("%s: %s" % (server.prefix, error))

        threads = [threading.Thread(target=start, args=(server,)) for server in self.servers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if errors:
            self.close()
            raise RuntimeError("a Wine server of its own did not start: " + "; ".join(errors))
        for server in self.servers:
            self.free.put(server)
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        for server in self.servers:
            server.stop()

    def server(self):
        return _Lent(self.free)


class _Lent:
    def __init__(self, free):
        self.free = free
        self.lent = None

    def __enter__(self):
        self.lent = self.free.get()
        return self.lent

    def __exit__(self, *_):
        self.free.put(self.lent)
