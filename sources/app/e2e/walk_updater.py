#!/usr/bin/python3
"""Walks the windowed updater under Wine as a person would: real mouse clicks and keys
sent through the X server (xdotool), a screenshot of each state, each screenshot checked
against the page's pictures by what it must contain (the message panel with its text and
icon, the button row, the device picture). Needs DISPLAY and WINEPREFIX of a Wine session.

  walk_updater.py --program EXE --references DIR --out DIR ROAD [SCENARIO]

EXE is the simulated updater (the scenario goes to it in Q7_SIMULATED_SCENARIO), or the
shipping program. With --driver-bus the shipping program runs against the test driver: the walk installs the driver into the prefix, plugs in a
controller that runs its firmware, walks the update (scenario success or vanishes, the
unit leaving the bus mid-download) and reads back from the driver what the unit received.

Roads: update (UPDATE, then the end the scenario leads to; RETRY on the way for
detach-fails-once), quit-during-update (close
during the update: No keeps it, Yes stops it; with long-manifestation the Yes comes while
the unit manifests and the program must end within 5 s), close-idle, second-start, about.
Exit code 0 when every check held."""

import argparse
import os
import re
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageStat, ImageGrab

from wine_servers import WINE_ERRORS, stderr_report, wine_start_failure

WIDTH, HEIGHT = 627, 335
TITLE = "OMQ7 Updater"
BOX_TITLE = "ORVEX MARVOLT Q7 UPDATER"
# Client coordinates of what is clicked and compared.
QUIT_BUTTON = (435, 296)
ACTION_BUTTON = (546, 296)
ABOUT_BUTTON = (594, 28)
REGIONS = {
    "buttons": (380, 278, 606, 316),
    "message": (30, 186, 576, 256),
    "text": (76, 186, 576, 256),  # the message without its icon or wheel
    "icon": (34, 200, 72, 242),
    "device": (449, 86, 541, 152),
    "about-title": (100, 40, 380, 66),
    "about-mark": (430, 220, 530, 285),
}
STATES = ["connect-prompt", "up-to-date", "update-available", "updating", "boot-failed",
          "update-succeeded", "update-error"]
REFERENCE_FILES = {
    "connect-prompt": "page-0-connect-prompt.png", "up-to-date": "page-1-up-to-date.png",
    "update-available": "page-2-update-available.png", "updating": "page-3-updating.png",
    "boot-failed": "page-4-boot-failed.png", "update-succeeded": "page-5-update-succeeded.png",
    "update-error": "page-6-update-error.png", "update-error-1": "page-6-update-error-1.png",
    "about": "page-about.png",
}
# Where each scenario's update ends, and the error number its message must carry (the
# references show -2 and 1).
ENDS = {
    "success": ("update-succeeded", None), "detach-fails": ("boot-failed", None),
    "detach-fails-once": ("update-succeeded", None),
    "no-dfu-return": ("boot-failed", None), "block-fails": ("update-error", "-2"),
    "not-back": ("update-error", "1"), "old-revision": ("update-error", "1"),
    "vanishes": ("update-error", "-2"),
    "long-manifestation": ("update-succeeded", None),
}
# The block at which the driver's unit leaves the bus in the vanishes scenario.
VANISH_AT_BLOCK = 5


class Failure(Exception):
    pass


def window_frame(window, display):
    """A window's outer frame on the screen: x, y, width and height."""
    info = subprocess.run(["xwininfo", "-display", display, "-id", str(window)], capture_output=True,
                          text=True).stdout
    value = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))


def client_origin(frame):
    """Where the page's client area starts on the screen."""
    # Wine draws the frame of an unmanaged window itself: equal borders, the caption on top.
    x, y, w, h = frame
    border = (w - WIDTH) // 2
    return (x + border, y + h - HEIGHT - border)


def client_screenshot(display, origin):
    """The page's client area as the screen shows it."""
    x, y = origin
    return ImageGrab.grab(bbox=(x, y, x + WIDTH, y + HEIGHT), xdisplay=display).convert("RGB")


def start_xvfb():
    read, write = os.pipe()
    # -noreset: by default Xvfb resets when its last client leaves (setxkbmap, below), and a
    # Wine program that connects meanwhile is refused, gets no graphics driver and ends at once.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read)
    display = ":" + number.decode().strip()
    subprocess.run(["setxkbmap", "-display", display, "-layout", "us", "-model", "pc105"], check=True)
    return xvfb, display


class Walk:
    def __init__(self, args):
        self.args = args
        self.xvfb = None
        self.desktop = None
        if args.own_display:
            # A display and a Wine desktop of its own: walks run side by side, each with its
            # own single instance, and nothing else lies over its window.
            self.xvfb, display = start_xvfb()
            os.environ["DISPLAY"] = display
            self.desktop = "q7-walk-%d" % os.getpid()
        self.display = os.environ["DISPLAY"]
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        # Only this walk's screenshots: those of an earlier one go.
        for old in os.listdir(self.out):
            if re.fullmatch(r"\d\d-[a-z0-9-]+\.png", old):
                os.remove(os.path.join(self.out, old))
        self.refs = {k: Image.open(os.path.join(args.references, f)).convert("RGB")
                     for k, f in REFERENCE_FILES.items()}
        self.start_time = time.monotonic()
        self.shots = 0
        self.program = None
        self.starts = 0
        self.stderr_path = None
        self.failures = []
        self.driver_installed = False

    # --- output ---------------------------------------------------------------------
    def say(self, text):
        print("[%6.2f s] %s" % (time.monotonic() - self.start_time, text), flush=True)

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            self.say("FAILED: " + what)
        return condition

    # --- the program and its windows --------------------------------------------------
    def start(self, scenario, expect_window=True, again=False):
        env = {k: v for k, v in os.environ.items() if not k.startswith("Q7_SIMULATED_")}
        if self.args.driver_bus:
            self.say("starting %s with the Win32 back end against the test driver (scenario %s)"
                     % (os.path.basename(self.args.program), scenario))
        elif self.args.simulator_variables:
            # What a user might try on the shipping program: it must not simulate anything.
            env.update(Q7_SIMULATED_CONTROLLER="1", Q7_SIMULATED_SCENARIO="success")
            self.say("starting %s with Q7_SIMULATED_CONTROLLER=1 Q7_SIMULATED_SCENARIO=success"
                     % os.path.basename(self.args.program))
        else:
            env["Q7_SIMULATED_SCENARIO"] = scenario
            self.say("starting %s (scenario %s)" % (os.path.basename(self.args.program), scenario))
        # Wine's own errors go with the program's: they say why a program did not start.
        env["WINEDEBUG"] = WINE_ERRORS
        command = ["wine", self.args.program]
        if self.desktop:
            command = ["wine", "explorer", "/desktop=%s,800x500" % self.desktop, self.args.program]
        self.stderr_path = os.path.join(self.out, "program-stderr-%d.txt" % (self.starts + 1))
        self.starts += 1
        with open(self.stderr_path, "w") as stderr:
            process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                       stderr=stderr, stdin=subprocess.DEVNULL, text=True)
        if expect_window:
            self.program = process
            started = time.monotonic()
            self.window = self.wait_window(TITLE, 30, process)
            failure = wine_start_failure(self.stderr_path) if self.window is None and process.poll() is not None else None
            if failure and not again and not process.stdout.read():
                # Wine could not start the process and the program wrote nothing: once more.
                self.say("started again: Wine could not start the program (exit code %d after %.1f s): %s; "
                         "its stderr kept as %s" % (process.returncode, time.monotonic() - started, failure,
                                                    self.stderr_path))
                return self.start(scenario, expect_window, again=True)
            if self.window is None:
                raise Failure("no window titled %r appeared within %.0f s: %s"
                              % (TITLE, time.monotonic() - started, self.why_no_window(process)))
            self.say("the window appeared %.1f s after the start" % (time.monotonic() - started))
            self.geometry()
        return process

    def say_stderr(self):
        """The end of each start's stderr, Wine's own errors among it, kept in the walk's folder."""
        for start in range(1, self.starts + 1):
            path = os.path.join(self.out, "program-stderr-%d.txt" % start)
            for line in stderr_report(path, "stderr of start %d" % start):
                self.say(line)

    def why_no_window(self, process):
        """Whether the program ended, or runs without the window: what it left behind."""
        with open(self.stderr_path, errors="replace") as stderr:
            errors = " | ".join(line.strip() for line in stderr if line.strip())[-600:]
        if process.poll() is not None:
            return "the program ended with exit code %d; it wrote: %s" % (process.returncode, errors or "nothing")
        others = [subprocess.run(["xdotool", "getwindowname", str(w)], capture_output=True, text=True).stdout.strip()
                  for w in self.windows_any()]
        # On a desktop of its own the process started is Wine's desktop, which starts the program.
        who = "Wine's desktop that starts the program" if self.desktop else "the program"
        return "%s still runs; visible windows: %s; it wrote: %s" % (who, others or "none", errors or "nothing")

    def why_not_shown(self):
        """For a screenshot that shows no known state: is the program and its window still there."""
        if self.program is None:
            return "no program"
        if self.program.poll() is not None:
            output = self.program.stdout.read() if self.program.stdout else ""
            with open(self.stderr_path, errors="replace") as stderr:
                errors = " | ".join(line.strip() for line in stderr if line.strip())[-600:]
            return "the program ended with exit code %d; output: %s; errors: %s" % (
                self.program.returncode, " | ".join(output.splitlines())[-400:] or "none", errors or "none")
        mapped = subprocess.run(["xwininfo", "-id", str(self.window)], capture_output=True, text=True).stdout
        state = re.search(r"Map State:\s+(\w+)", mapped)
        return "the program still runs; its window is %s" % (state.group(1) if state else "gone")

    def windows(self, title):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                                capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, title, seconds, process=None):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            found = self.windows(title)
            if found:
                return found[0]
            if process is not None and process.poll() is not None:
                return None
            time.sleep(0.1)
        return None

    def wait_gone(self, window, seconds):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if window not in self.windows_any():
                return True
            time.sleep(0.1)
        return False

    def windows_any(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]

    def frame(self, window):
        return window_frame(window, self.display)

    def geometry(self):
        x, y, w, h = self.frame(self.window)
        self.client = client_origin((x, y, w, h))
        self.outer = (x, y, w, h)
        self.say("window %#x: outer %d x %d at (%d, %d), client area at (%d, %d)"
                 % (self.window, w, h, x, y, self.client[0], self.client[1]))

    # --- the test driver's bus ------------------------------------------------------------
    def bus(self, *arguments):
        result = subprocess.run(["wine", self.args.driver_bus] + list(arguments), capture_output=True,
                                text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise Failure("q7_driver_bus %s: exit code %d %s" % (" ".join(arguments), result.returncode,
                                                                 result.stderr.strip()))
        return dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)

    def plug_driver_unit(self, scenario):
        inf = subprocess.run(["winepath", "-w", os.path.abspath(self.args.driver_inf)], capture_output=True,
                             text=True, check=True).stdout.strip()
        self.bus("install", inf)
        self.driver_installed = True
        self.say("the test driver is installed into the prefix")
        extra = ["vanish-at=%d" % VANISH_AT_BLOCK] if scenario == "vanishes" else []
        self.bus("plug", "Q7E2E00001", *extra)
        self.say("a controller in runtime mode is on the driver's bus%s"
                 % (", to vanish at block %d" % VANISH_AT_BLOCK if extra else ""))

    def check_driver_unit(self, scenario):
        unit = self.bus("report")
        self.say("the driver reports: " + "; ".join("%s %s" % item for item in sorted(unit.items())))
        if scenario == "success":
            self.check(unit.get("image-is-carried") == "yes", "the unit received the carried image byte for byte")
            self.check(unit.get("present") == "1" and unit.get("dfu-mode") == "0",
                       "the unit is back on the bus in runtime mode")
            self.check(unit.get("revision") == "0.2.0", "the unit shows the new revision 0.2.0")
            self.check(unit.get("poll-violations") == "0", "no status request came before its poll time-out")
        else:
            self.check(unit.get("present") == "0", "the unit is gone from the bus")
            self.check(unit.get("image-length") == "0", "no image arrived whole")

    # --- input through the X server ---------------------------------------------------
    def click(self, point, what):
        x, y = self.client[0] + point[0], self.client[1] + point[1]
        self.say("click %s at (%d, %d)" % (what, x, y))
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        time.sleep(0.15)  # a tick sees the hover before the press
        subprocess.run(["xdotool", "click", "1"], check=True)
        time.sleep(0.1)
        subprocess.run(["xdotool", "mousemove", "--sync", "1270", "1010"], check=True)

    def click_close(self):
        x, y, w, h = self.outer
        # The rightmost of the caption's buttons.
        self.say("click the window's close button")
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w - 12), str(y + 11)], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)
        subprocess.run(["xdotool", "mousemove", "--sync", "1270", "1010"], check=True)

    def key_to(self, window, key, what):
        self.say("press %s (%s)" % (key, what))
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)

    # --- screenshots ----------------------------------------------------------------------
    def grab(self):
        return client_screenshot(self.display, self.client)

    def grab_around(self, *windows):
        """The screen around the given windows with a margin. A message box is centred on the
        screen's work area, not on the window it belongs to, so a fixed corner of the screen
        may miss it."""
        frames = [self.frame(w) for w in windows]
        screen = ImageGrab.grab(xdisplay=self.display)
        margin = 16
        left = max(0, min(x for x, _, _, _ in frames) - margin)
        top = max(0, min(y for _, y, _, _ in frames) - margin)
        right = min(screen.width, max(x + w for x, _, w, _ in frames) + margin)
        bottom = min(screen.height, max(y + h for _, y, _, h in frames) + margin)
        return screen.crop((left, top, right, bottom)).convert("RGB")

    def save(self, image, name):
        self.shots += 1
        path = os.path.abspath(os.path.join(self.out, "%02d-%s.png" % (self.shots, name)))
        image.save(path)
        self.say("screenshot %s" % path)
        return path

    @staticmethod
    def difference(a, b, region):
        box = REGIONS[region]
        return sum(ImageStat.Stat(ImageChops.difference(a.crop(box), b.crop(box))).mean) / 3

    def matches(self, image, state, regions):
        # The window paints what the page's pictures show pixel for pixel; a different error
        # number alone moves the mean of the message panel by about 1.
        return all(self.difference(image, self.refs[state], r) < 0.2 for r in regions)

    def state_of(self, image):
        """The state whose view the picture shows, by its button row, its message (its text
        alone while the wheel turns) and, when a controller is shown, its device picture."""
        for state in STATES:
            regions = ["buttons", "text" if state in ("updating", "update-error") else "message"]
            if self.matches(image, state, regions):
                return state
        # An error number the references do not show: the error view's frame and icon.
        if self.matches(image, "update-error", ["buttons", "icon"]):
            return "update-error"
        return None

    def wait_state(self, states, seconds, name=None):
        until = time.monotonic() + seconds
        while True:
            image = self.grab()
            state = self.state_of(image)
            if state in states or time.monotonic() > until:
                break
            time.sleep(0.1)
        self.say("the window shows %s" % (state or "no known state"))
        self.save(image, name or state or "unknown")
        if not self.check(state in states, "expected %s, saw %s" % (" or ".join(states), state)):
            raise Failure("the window is not in the expected state: %s" % self.why_not_shown())
        return image

    def wait_exit(self, seconds):
        try:
            self.program.wait(seconds)
        except subprocess.TimeoutExpired:
            self.check(False, "the program did not end within %d s" % seconds)
            return None
        output = self.program.stdout.read()
        for line in output.splitlines():
            self.say("program: " + line)
        self.say("the program ended with exit code %d" % self.program.returncode)
        self.check(self.program.returncode == 0, "exit code 0")
        return output

    # --- roads ---------------------------------------------------------------------------
    def start_state(self, scenario):
        self.start(scenario)
        expected = {"no-controller": "connect-prompt", "up-to-date": "up-to-date"}.get(scenario, "update-available")
        self.wait_state([expected], 10)
        reported = self.probe()
        self.say("Win32 reports: " + "; ".join("%s %s" % item for item in sorted(reported.items())))
        self.check(reported.get("caption") == TITLE, "caption %r" % TITLE)
        self.check(reported.get("client") == "%d %d" % (WIDTH, HEIGHT), "client area %d by %d" % (WIDTH, HEIGHT))
        self.check(reported.get("iconic") == "0", "the window is not minimized")
        self.check(self.icon_is_resource_1(), "the window's icon is the program's icon resource 1")

    def probe(self, *options):
        command = ["wine", self.args.probe, TITLE] + list(options)
        if self.desktop:
            command = ["wine", "explorer", "/desktop=%s,800x500" % self.desktop, self.args.probe, TITLE] + list(options)
        result = subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                env=dict(os.environ, WINEDEBUG=WINE_ERRORS))
        reported = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
        if "caption" not in reported:
            raise Failure("the window probe reported nothing (exit code %d; it wrote: %s)" % (
                result.returncode, " | ".join(result.stderr.split("\n"))[-600:].strip() or "nothing"))
        return reported

    def icon_is_resource_1(self):
        # Wine hands the window's icon to X; compare its largest image with the .ico's.
        out = subprocess.run(["xprop", "-id", str(self.window), "-notype", "32c", "_NET_WM_ICON"],
                             capture_output=True, text=True).stdout
        values = [int(v) for v in re.findall(r"-?\d+", out.split("=", 1)[-1])] if "=" in out else []
        images = {}
        i = 0
        while i + 2 <= len(values):
            w, h = values[i], values[i + 1]
            images[(w, h)] = values[i + 2:i + 2 + w * h]
            i += 2 + w * h
        if not images:
            return False
        ico = Image.open(self.args.icon)
        for size in sorted(images, reverse=True):
            if size in ico.info.get("sizes", set()):
                ico.size = size
                expected = ico.convert("RGBA")
                got = Image.new("RGBA", size)
                got.putdata([((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
                             for v in (x & 0xFFFFFFFF for x in images[size])])
                diff = ImageChops.difference(got, expected)
                return max(ImageStat.Stat(diff).extrema[c][1] for c in range(4)) <= 2
        return False

    def update(self, scenario):
        if self.args.driver_bus:
            self.plug_driver_unit(scenario)
        self.start_state(scenario)
        self.about()
        self.click(ACTION_BUTTON, "UPDATE")
        end, number = ENDS[scenario.split("=")[0]]
        if scenario in ("detach-fails", "no-dfu-return"):
            self.wait_state([end], 20)
        else:
            if scenario == "detach-fails-once":
                # Refused, then power-cycled while the view shows: RETRY looks for the unit
                # in DFU mode (5 s), finds it in normal mode and enters DFU mode (5 s).
                self.wait_state(["boot-failed"], 20)
                self.click(ACTION_BUTTON, "RETRY")
            first = self.wait_state(["updating"], 30)
            second = None
            until = time.monotonic() + 3
            while time.monotonic() < until:
                time.sleep(0.12)
                image = self.grab()
                if self.state_of(image) == "updating" and self.difference(first, image, "icon") > 1.0:
                    second = image
                    break
            if self.check(second is not None, "the wheel turns: two different frames"):
                self.say("the wheel turned: another frame")
                self.save(second, "updating-wheel-turned")
            # A minute's manifestation comes on top of the road's own waits.
            image = self.wait_state([end], 100 if scenario == "long-manifestation" else 40)
            if number is not None:
                reference = "update-error" if number == "-2" else "update-error-" + number
                self.check(self.matches(image, reference, ["message"]), "the message names error %s" % number)
        # In the final views QUIT (or FINISH) stands alone where the action button was.
        self.click(QUIT_BUTTON if end == "boot-failed" else ACTION_BUTTON,
                   "FINISH" if end == "update-succeeded" else "QUIT")
        output = self.wait_exit(20) or ""
        if self.args.driver_bus:
            self.check_driver_unit(scenario)
        elif scenario in ("success", "detach-fails-once"):
            self.check("byte for byte: yes" in output, "the controller received the image byte for byte")
        how = {"update-succeeded": "the update succeeded and the controller runs the new firmware",
               "boot-failed": "the controller did not enter DFU mode; nothing was written",
               "update-error": "the update failed with error %s" % number}[end]
        self.say("update ended: " + how)

    def quit_during_update(self, scenario):
        self.start_state(scenario)
        self.about()
        self.click(ACTION_BUTTON, "UPDATE")
        self.wait_state(["updating"], 20)
        self.click_close()
        box = self.wait_window(BOX_TITLE, 10)
        if not self.check(box is not None, "the quit question is shown"):
            raise Failure("no question")
        time.sleep(0.3)
        self.save(self.grab_around(self.window, box), "quit-question")
        self.key_to(box, "n", "No")
        self.check(self.wait_gone(box, 5), "the question closes")
        self.wait_state(["updating"], 5, "updating-after-no")
        self.check(self.program.poll() is None, "No keeps the program running")
        manifesting = scenario == "long-manifestation"
        if manifesting:
            # The blocks take about a second; the unit then manifests for a minute.
            time.sleep(2)
        self.click_close()
        box = self.wait_window(BOX_TITLE, 10)
        if not self.check(box is not None, "the quit question is shown again"):
            raise Failure("no question")
        self.key_to(box, "y", "Yes")
        answered = time.monotonic()
        output = self.wait_exit(30) or ""
        if manifesting:
            self.check(time.monotonic() - answered <= 5, "the program ends within 5 s of the Yes")
            self.check("received the carried image byte for byte: yes" in output and "DFU state 7" in output,
                       "the controller received the image and goes on manifesting, sent nothing more")
            self.say("update ended: interrupted by the user's Yes while the controller manifested")
            return
        self.check("received the carried image" in output and
                   ("normal mode" in output or "DFU mode, DFU state 2" in output),
                   "the controller is left recoverable (runs its firmware or waits idle in DFU mode)")
        self.say("update ended: interrupted by the user's Yes; the controller was left recoverable")

    def close_idle(self, scenario):
        self.start_state(scenario)
        self.click_close()
        self.check(self.wait_window(BOX_TITLE, 1.5) is None, "no question when no update runs")
        self.wait_exit(10)
        self.say("update ended: %s" % {
            "no-controller": "no controller was found; closed without an update",
            "up-to-date": "the controller is already up to date; closed without an update"}.get(
                scenario, "closed before any update; nothing was written"))

    def second_start(self, scenario):
        self.start_state(scenario)
        first = self.window
        # The focus goes elsewhere first, so that bringing the window forward shows.
        root = re.search(r"Window id: (0x[0-9a-f]+)",
                         subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout).group(1)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(int(root, 16))], check=False)
        focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        self.say("keyboard focus moved away from the window (to %s)" % focus)
        self.check(focus != str(first), "the focus left the first window")
        self.check(self.probe("--minimize").get("iconic") == "1", "the first window is minimized")
        second = self.start(scenario, expect_window=False)
        try:
            code = second.wait(30)
        except subprocess.TimeoutExpired:
            second.kill()
            code = None
        self.say("the second start ended with exit code %s" % code)
        self.check(code == 0, "the second start exits with code 0")
        self.check(self.windows(TITLE) == [first], "still one window, shown")
        self.check(self.probe().get("iconic") == "0", "the first window is restored")
        # The first instance takes the focus on its own thread, a moment after the second start ends.
        until = time.monotonic() + 3
        while True:
            focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
            if focus == str(first) or time.monotonic() > until:
                break
            time.sleep(0.1)
        self.check(focus == str(first), "the first window has the keyboard focus (brought forward)")
        self.click_close()
        self.wait_exit(10)

    def wait_image(self, condition, seconds):
        """The first screenshot that meets the condition, polled; the last one otherwise. A
        busy machine may take a second or more to answer a click with a painted frame, so
        every click waits for what it must change before the next one is sent."""
        until = time.monotonic() + seconds
        while True:
            image = self.grab()
            if condition(image) or time.monotonic() > until:
                return image, condition(image)
            time.sleep(0.1)

    def about(self):
        # The overlay's frame and logo; its texts carry this build's version.
        shown = lambda image: self.matches(image, "about", ["about-title", "about-mark"])
        self.click(ABOUT_BUTTON, "the About button")
        image, ok = self.wait_image(shown, 10)
        self.save(image, "about")
        if not self.check(ok, "the About overlay is shown"):
            raise Failure("no About overlay: %s" % self.why_not_shown())
        self.click((300, 160), "the About overlay")
        image, ok = self.wait_image(lambda image: not shown(image), 10)
        if not self.check(ok, "the About overlay closes"):
            raise Failure("the About overlay stays: %s" % self.why_not_shown())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True, help="q7_window_probe.exe: what Win32 reports of the window")
    parser.add_argument("--references", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--own-display", action="store_true")
    parser.add_argument("--driver-bus", help="q7_driver_bus.exe: the Win32 back end against the test driver")
    parser.add_argument("--driver-inf", help="the test driver's INF, beside its .sys")
    parser.add_argument("--simulator-variables", action="store_true",
                        help="start the program with the simulator's variables set (for the shipping program)")
    parser.add_argument("road", choices=["update", "quit-during-update", "close-idle", "second-start", "about"])
    parser.add_argument("scenario", nargs="?", default="success")
    args = parser.parse_args()
    if args.driver_bus and not (args.driver_inf and args.road == "update" and args.scenario in ("success", "vanishes")):
        parser.error("--driver-bus needs --driver-inf and the update road with scenario success or vanishes")
    walk = Walk(args)
    try:
        road = {"update": walk.update, "quit-during-update": walk.quit_during_update,
                "close-idle": walk.close_idle, "second-start": walk.second_start,
                "about": lambda s: (walk.start_state(s), walk.about(), walk.click_close(), walk.wait_exit(10))}
        road[args.road](args.scenario)
    except Failure as failure:
        walk.failures.append(str(failure))
    finally:
        if walk.program and walk.program.poll() is None:
            walk.program.kill()
        if walk.driver_installed:
            try:
                walk.bus("remove")
            except Failure as failure:
                walk.failures.append(str(failure))
        if walk.xvfb:
            walk.xvfb.terminate()
            walk.xvfb.wait()
    if walk.failures:
        walk.say("%d check(s) failed: %s" % (len(walk.failures), "; ".join(walk.failures)))
        walk.say_stderr()
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
