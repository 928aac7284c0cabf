#!/usr/bin/env python3
"""CPU share of the desktop game under Xvfb, beside the floor for a host of its kind.

    tools/cpu-bench.py [--game BIN] [--before BIN] [--runs N] [--seconds S] [--scenarios LIST]
                       [--cpus LIST] [--large WxH] [--screen WxH] [-- extra game options]

Scenarios (default: question,play,mute,large):
  question       the colour question waits for a key (the window starts once the audio device
                 rests, as the game's log says; a player waiting there sits in that state)
  question-mute  the same with --mute
  play           a game at the default pace, a key typed every 0.4 s, --scale 2 (640 x 480);
                 the window runs from play frame 21 to frame 21 + 20 S, by the game's log
  mute           the same with --mute
  large          the same in a LARGE window (default 3840x2160) on a screen of that size
  large-mute     the same with --mute

Each playing scenario is measured beside the floor (FLOOR_SOURCE, by default ../shared/floor.c
beside the checkout): a changing 320 x 200 picture presented 20 times a second in a window of
the game's size, with its square wave through the audio device when the game sounds, typed at
with the same keys over a window as long. --before measures another build of the game beside
it in the same rounds. The programs take turns, the order turned round by one every round.
Each game starts with settings and a hall of fame of its own, empty, and --scale 2 before the
extra options; every program uses SDL_AUDIODRIVER (default dummy: a request every 10 ms, no
sound played).

CPU time is the kernel's for the whole process (its CPU clock, clock_getcpuclockid: every thread,
those that ended during the window too, in nanoseconds); /proc/PID/task/*/schedstat splits it by
thread. The X server's share is read the same way over the same window.
"""

import argparse
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdisplay import Failure, Xvfb, stop, wait_for, x_env  # noqa: E402

KEY_EVERY = 0.4
# Moves, turns and shots, as a player's fingers go: typed round and round.
KEYS = ["6", "6", "8", "space", "2", "6", "space", "4", "8", "space", "2", "2", "space", "8", "6", "space", "4",
        "space"]
# The launch sweep and the device's first second of play stay out of the window.
FIRST_FRAME = 21
DEFAULT_FPS = 20
WATCH = 0.005  # seconds between looks at the log: a window opens within a few ms of its event
SCENARIOS = ["question", "question-mute", "play", "mute", "large", "large-mute"]
DEFAULT_SCENARIOS = ["question", "play", "mute", "large"]


# --- CPU time ------------------------------------------------------------------------------

def parse_schedstat(text):
    """Nanoseconds on the CPU and times it was run (each wake-up at least once), the first and
    third of /proc/.../schedstat's fields."""
    fields = text.split()
    if len(fields) != 3 or not all(f.isdigit() for f in fields):
        raise ValueError("not a schedstat line: %r" % text)
    return int(fields[0]), int(fields[2])


_libc = ctypes.CDLL(None, use_errno=True)


def process_clock(pid):
    """The kernel's CPU clock of the whole process: its live threads and every one that ended."""
    clock = ctypes.c_int()
    error = _libc.clock_getcpuclockid(pid, ctypes.byref(clock))
    if error != 0:
        raise Failure("no CPU clock for process %d: %s" % (pid, os.strerror(error)))
    return clock.value


def read_threads(pid):
    """{tid: (name, nanoseconds, runs)} for each live thread; one that ends as it is read is left
    out."""
    threads = {}
    base = "/proc/%d/task" % pid
    try:
        tids = os.listdir(base)
    except FileNotFoundError:
        return threads
    for tid in tids:
        try:
            with open("%s/%s/schedstat" % (base, tid)) as f:
                ns, runs = parse_schedstat(f.read())
            with open("%s/%s/comm" % (base, tid)) as f:
                name = f.read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        threads[int(tid)] = (name, ns, runs)
    return threads


class Sample:
    """One process's CPU time at one moment of the steady clock."""

    def __init__(self, wall, total, threads):
        self.wall, self.total, self.threads = wall, total, threads


def sample(pid, clock):
    wall = time.monotonic_ns()
    total = time.clock_gettime_ns(clock)
    return Sample(wall, total, read_threads(pid))


def share(start, end):
    """Percent of one core over the window, in all and by thread name (with the thread's runs a
    second). Threads that ended within it are in the process's clock but not in /proc: what the
    live ones do not account for is theirs ("ended")."""
    seconds = (end.wall - start.wall) / 1e9
    if seconds <= 0:
        raise ValueError("an empty window")
    total = end.total - start.total
    by_name = {}
    live = 0
    for tid, (name, ns, runs) in end.threads.items():
        before = start.threads.get(tid)
        # A thread id taken again by a new thread starts from nothing.
        if before is not None and before[0] == name and before[1] <= ns and before[2] <= runs:
            ns, runs = ns - before[1], runs - before[2]
        was = by_name.get(name, (0, 0))
        by_name[name] = (was[0] + ns, was[1] + runs)
        live += ns
    threads = {name: (100 * ns / 1e9 / seconds, runs / seconds) for name, (ns, runs) in by_name.items()}
    ended = max(0, total - live)
    if ended:
        threads["(ended)"] = (100 * ended / 1e9 / seconds, None)
    return {"percent": 100 * total / 1e9 / seconds, "seconds": seconds, "threads": threads}


def summary(values):
    """min, median, max."""
    return min(values), statistics.median(values), max(values)


# --- programs under measure -----------------------------------------------------------------

def pinned(cpus):
    def start():
        # A background job may inherit an ignored SIGINT; the programs measured end on it.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        if cpus:
            os.sched_setaffinity(0, cpus)
    return start


class Display(Xvfb):
    def __init__(self, work, size, cpus):
        super().__init__(work, size, "xvfb-%dx%d.log" % size, pinned(cpus))
        self.name = self.display
        self.clock = process_clock(self.process.pid)

    def env(self, base):
        return x_env(self.name, base)


def xdotool(display, *args):
    result = subprocess.run(["xdotool", *args], env=display.env(os.environ), capture_output=True, timeout=20)
    return result.stdout.decode().split()


def find_window(display, name, process):
    def found():
        if process.poll() is not None:
            raise Failure("%s ended before its window appeared (status %s)" % (name, process.returncode))
        windows = xdotool(display, "search", "--onlyvisible", "--name", "^%s$" % name)
        return windows[0] if windows else None
    return wait_for("the %s window" % name, found, 60, 0.05)


class Log:
    """The game's own log (QUOREVAN_TEST_LOG), read as it grows, whole lines only."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""
        self.frames = 0
        self.lines = []

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        data = self.partial + data
        *whole, self.partial = data.split(b"\n")
        new = [line.decode().split() for line in whole]
        for words in new:
            if words and words[0] == "frame":
                self.frames = int(words[1])
        self.lines += new
        return new


class Game:
    def __init__(self, binary, display, work, args, cpus, audio_driver, run):
        self.display = display
        self.log = Log(os.path.join(work, "game-%d.log" % run))
        env = display.env(os.environ)
        env["QUOREVAN_TEST_LOG"] = self.log.path
        env["SDL_AUDIODRIVER"] = audio_driver
        # The player's own settings and hall of fame stay out of it: each run has its own.
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config-%d" % run)
        env["XDG_DATA_HOME"] = os.path.join(work, "data-%d" % run)
        self.stderr_path = os.path.join(work, "game-%d.stderr" % run)
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                                            preexec_fn=pinned(cpus))
        self.clock = process_clock(self.process.pid)
        self.window = find_window(display, "QUOREVAN", self.process)
        xdotool(display, "windowfocus", "--sync", self.window)

    def errors(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace").strip()

    def silent(self):
        """No audio device (asked for none, or none opened): the log tells of no rest then."""
        return "no sound" in self.errors()

    def wait_log(self, what, predicate, timeout=60):
        def holds():
            if self.process.poll() is not None:
                raise Failure("the game ended (status %s) while waiting for %s: %s" %
                              (self.process.returncode, what, self.errors()))
            self.log.read()
            return predicate(self.log)
        return wait_for(what, holds, timeout, WATCH)

    def wait_count(self, kind, count, timeout=60):
        """Until the log has `count` lines of `kind`."""
        return self.wait_log("%d '%s' lines in the game's log" % (count, kind),
                             lambda log: sum(1 for w in log.lines if w and w[0] == kind) >= count, timeout)

    def close(self):
        stop(self.process)


class Floor:
    def __init__(self, binary, display, size, audio, cpus, audio_driver):
        env = display.env(os.environ)
        env["SDL_AUDIODRIVER"] = audio_driver
        args = [binary, "surface", str(size[0]), str(size[1])] + (["audio"] if audio else [])
        self.process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=pinned(cpus))
        self.clock = process_clock(self.process.pid)
        self.window = find_window(display, "FLOOR", self.process)
        xdotool(display, "windowfocus", "--sync", self.window)

    def close(self):
        stop(self.process)
        self.process.stderr.close()


def build_floor(source, work):
    binary = os.path.join(work, "floor")
    flags = subprocess.run(["sdl2-config", "--cflags", "--libs"], capture_output=True, text=True)
    if flags.returncode != 0:
        raise Failure("sdl2-config failed: %s" % flags.stderr.strip())
    built = subprocess.run(["cc", "-O2", source, *flags.stdout.split(), "-o", binary], capture_output=True, text=True)
    if built.returncode != 0:
        raise Failure("the floor did not build: %s" % built.stderr.strip())
    return binary


# --- one measured window --------------------------------------------------------------------

class Typist:
    """Types a key every 0.4 s into the focused window; the keys go round."""

    def __init__(self, display):
        self.display = display
        self.index = 0
        self.next = time.monotonic()

    def tend(self):
        now = time.monotonic()
        if now < self.next:
            return
        xdotool(self.display, "key", KEYS[self.index % len(KEYS)])
        self.index += 1
        self.next += KEY_EVERY
        if self.next < now:
            self.next = now + KEY_EVERY


def measure(pid, clock, display, until, typist=None):
    """Samples the program and the X server, runs until `until()` holds (typing all the while if
    there is a typist), and samples both again."""
    x_pid = display.process.pid
    start, x_start = sample(pid, clock), sample(x_pid, display.clock)
    while not until():
        if typist:
            typist.tend()
        time.sleep(0.005)
    end, x_end = sample(pid, clock), sample(x_pid, display.clock)
    result = share(start, end)
    result["x"] = share(x_start, x_end)["percent"]
    return result


def fps_of(args):
    for i, a in enumerate(args):
        if a == "--fps" and i + 1 < len(args):
            return int(args[i + 1])
        if a.startswith("--fps="):
            return int(a.split("=", 1)[1])
    return DEFAULT_FPS


def measure_question(options, binary, display, work, run, args):
    game = Game(binary, display, work, args, options.cpus, options.audio_driver, run)
    try:
        game.wait_count("await", 1)
        if not game.silent() and "--mute" not in args:
            # A player left at the question sits there with the device resting.
            game.wait_count("rest", 1)
        end = time.monotonic() + options.seconds
        return measure(game.process.pid, game.clock, display, lambda: time.monotonic() >= end)
    finally:
        game.close()


def measure_play(options, binary, display, work, run, args, size):
    game = Game(binary, display, work, args, options.cpus, options.audio_driver, run)
    try:
        if size:
            xdotool(display, "windowmove", "--sync", game.window, "0", "0")
            xdotool(display, "windowsize", "--sync", game.window, str(size[0]), str(size[1]))
        game.wait_count("await", 1)
        xdotool(display, "key", "y")
        game.wait_count("await", 2)
        xdotool(display, "key", "space")
        game.wait_log("the first play frame", lambda log: log.frames >= 1)
        typist = Typist(display)
        first, last = FIRST_FRAME, FIRST_FRAME + round(options.seconds * fps_of(args))

        def reached(frame):
            def at():
                if game.process.poll() is not None:
                    raise Failure("the game ended (status %s) in play: %s" % (game.process.returncode, game.errors()))
                game.log.read()
                if any(w and w[0] == "await" for w in game.log.lines[-8:]) and game.log.frames < frame:
                    raise Failure("the game left play at frame %d, before frame %d" % (game.log.frames, frame))
                return game.log.frames >= frame
            return at
        wait_for("play frame %d" % first, lambda: (typist.tend(), reached(first)())[1], 60, WATCH)
        return measure(game.process.pid, game.clock, display, reached(last), typist)
    finally:
        game.close()


def measure_floor(options, display, size, audio, seconds):
    floor = Floor(options.floor, display, size, audio, options.cpus, options.audio_driver)
    try:
        typist = Typist(display)
        # The floor keeps no log: its first second (the device opening, the first frames) is
        # left out as the game's launch is.
        settle = time.monotonic() + 1.0
        wait_for("the floor settling", lambda: (typist.tend(), time.monotonic() >= settle)[1], 5, WATCH)
        end = time.monotonic() + seconds
        if floor.process.poll() is not None:
            raise Failure("the floor ended: %s" % floor.process.stderr.read().decode(errors="replace").strip())
        return measure(floor.process.pid, floor.clock, display, lambda: time.monotonic() >= end, typist)
    finally:
        floor.close()


# --- the run --------------------------------------------------------------------------------

def parse_size(text):
    try:
        w, h = (int(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("not a size WxH: %r" % text)
    if w <= 0 or h <= 0:
        raise argparse.ArgumentTypeError("not a size WxH: %r" % text)
    return w, h


def parse_cpus(text):
    try:
        cpus = set()
        for part in text.split(","):
            low, _, high = part.partition("-")
            cpus.update(range(int(low), int(high or low) + 1))
        return cpus
    except ValueError:
        raise argparse.ArgumentTypeError("not a CPU list like 3 or 2-3,5: %r" % text)


def parse_scenarios(text):
    chosen = [s for s in text.split(",") if s]
    for s in chosen:
        if s not in SCENARIOS:
            raise argparse.ArgumentTypeError("no scenario %r (there are %s)" % (s, ", ".join(SCENARIOS)))
    return chosen


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line for what was wrong; --help has the rest.
        print("cpu-bench: %s (see --help)" % message, file=sys.stderr)
        sys.exit(2)


def arguments(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = Parser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=os.path.join(here, "..", "build", "quorevan"),
                        help="the game (default build/quorevan)")
    parser.add_argument("--before", help="another build of the game (one before a change), measured in the same rounds")
    parser.add_argument("--runs", type=int, default=5, help="rounds of every scenario (default 5)")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each window (default 10)")
    parser.add_argument("--scenarios", type=parse_scenarios, default=DEFAULT_SCENARIOS,
                        help="comma-separated, from those above")
    parser.add_argument("--cpus", type=parse_cpus, default=None, help="pin the programs measured to these CPUs")
    parser.add_argument("--large", type=parse_size, default=(3840, 2160), help="the large window (default 3840x2160)")
    parser.add_argument("--screen", type=parse_size, default=(1920, 1080),
                        help="the screen for the others (default 1920x1080)")
    parser.add_argument("extra", nargs="*", help="options for every run of the game (after --)")
    options = parser.parse_args(argv)
    if options.runs < 1 or options.seconds <= 0:
        parser.error("--runs and --seconds must be positive")
    options.audio_driver = os.environ.get("SDL_AUDIODRIVER", "dummy")
    options.floor_source = os.environ.get("FLOOR_SOURCE", os.path.join(here, "..", "..", "shared", "floor.c"))
    return options


def row(label, values, x=None):
    low, mid, high = summary(values)
    text = "%-44s %5.2f %6.2f %6.2f" % (label, low, mid, high)
    if x is not None:
        text += "   %5.2f" % statistics.median(x)
    return text


def threads_line(results):
    """Each thread's median share, and its median runs a second."""
    names = {n for r in results for n in r["threads"]}
    shares = {n: statistics.median(r["threads"].get(n, (0.0, 0.0))[0] for r in results) for n in names}

    def runs(n):
        counted = [r["threads"][n][1] for r in results if n in r["threads"] and r["threads"][n][1] is not None]
        return " (%.0f runs/s)" % statistics.median(counted) if counted else ""
    # What rounds to nothing (the few microseconds between reading the clock and /proc) is left out.
    shown = sorted((n for n in names if shares[n] >= 0.005), key=lambda n: -shares[n])
    return "    threads, median: " + ", ".join("%s %.2f%s" % (n, shares[n], runs(n)) for n in shown)


def check_game(path):
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise Failure("no game at %s (make build)" % path)


def rounds(options, work, base_args):
    """Every scenario, each round; the programs of a scenario take turns, the order turned round
    by one every round: none keeps the quieter moments of the machine."""
    results = {}  # (scenario, who) -> results, a round each
    displays = {}
    run = 0
    try:
        for round_number in range(options.runs):
            for scenario in options.scenarios:
                large = scenario.startswith("large")
                screen = options.large if large else options.screen
                if screen not in displays:
                    displays[screen] = Display(work, screen, options.cpus)
                display = displays[screen]
                mute = scenario.endswith("mute")
                args = base_args + (["--mute"] if mute else [])
                question = scenario.startswith("question")
                size = options.large if large else None
                games = [("game", options.game)] + ([("before", options.before)] if options.before else [])
                steps = []
                for who, binary in games:
                    run += 1
                    if question:
                        steps.append((who, lambda b=binary, r=run: measure_question(options, b, display, work, r,
                                                                                    args)))
                    else:
                        steps.append((who, lambda b=binary, r=run: measure_play(options, b, display, work, r, args,
                                                                                size)))
                if options.floor and not question:
                    floor_size = options.large if large else (640, 480)
                    steps.append(("floor", lambda: measure_floor(options, display, floor_size, not mute,
                                                                 options.seconds)))
                turn = round_number % len(steps)
                for who, step in steps[turn:] + steps[:turn]:
                    got = step()
                    results.setdefault((scenario, who), []).append(got)
                    print("round %d %-14s %-6s %5.2f %%  X %5.2f %%  (%.1f s)" %
                          (round_number + 1, scenario, who, got["percent"], got["x"], got["seconds"]), file=sys.stderr)
    finally:
        for display in displays.values():
            display.close()
    return results


def report(options, base_args, results):
    print("%d round(s), %.0f s windows, SDL audio driver %s, %s, game options %s" %
          (options.runs, options.seconds, options.audio_driver,
           "pinned to CPUs %s" % ",".join(map(str, sorted(options.cpus))) if options.cpus else "not pinned",
           " ".join(base_args)))
    print("%-44s %5s %6s %6s   %s" % ("percent of one core", "min", "median", "max", "X server (median)"))
    labels = {
        "question": "colour question waiting",
        "question-mute": "colour question waiting, --mute",
        "play": "playing, 640x480, sound",
        "mute": "playing, 640x480, --mute",
        "large": "playing, %dx%d, sound" % options.large,
        "large-mute": "playing, %dx%d, --mute" % options.large,
    }
    for scenario in options.scenarios:
        game = results[(scenario, "game")]
        print(row(labels[scenario], [r["percent"] for r in game], [r["x"] for r in game]))
        print(threads_line(game))
        audio = "" if scenario.endswith("mute") or scenario.startswith("question") else ", audio"
        for who, label in (("before", "  the game given as --before"), ("floor", "  floor%s" % audio)):
            if (scenario, who) not in results:
                continue
            other = results[(scenario, who)]
            print(row(label, [r["percent"] for r in other], [r["x"] for r in other]))
            print(threads_line(other))
            # Each round's pair was measured side by side: their ratios, and the medians'.
            ratios = [g["percent"] / o["percent"] for g, o in zip(game, other) if o["percent"] > 0]
            game_median = statistics.median(r["percent"] for r in game)
            other_median = statistics.median(r["percent"] for r in other)
            if ratios and other_median > 0:
                low, mid, high = summary(ratios)
                print("    game / %s: %.2f (medians); by round %.2f / %.2f / %.2f" %
                      (who, game_median / other_median, low, mid, high))


def main(argv):
    options = arguments(argv)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print("cpu-bench: %s is not installed (make deps)" % tool, file=sys.stderr)
            return 1
    base_args = ["--scale", "2", *options.extra]
    try:
        check_game(options.game)
        if options.before:
            check_game(options.before)
        with tempfile.TemporaryDirectory(prefix="quorevan-cpu-") as work:
            options.floor = None
            if not os.path.isfile(options.floor_source):
                print("cpu-bench: no floor program at %s (FLOOR_SOURCE): the game is measured alone" %
                      options.floor_source, file=sys.stderr)
            else:
                options.floor = build_floor(options.floor_source, work)
            results = rounds(options, work, base_args)
    except Failure as failure:
        print("cpu-bench: %s" % failure, file=sys.stderr)
        return 1
    report(options, base_args, results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
