#!/usr/bin/env python3
"""End-to-end runs of the desktop game under Xvfb.

Starts the real build/quorevan on a virtual X display with SDL's disk audio driver, types
with xdotool, captures the window with ImageMagick's import and checks what a player sees
(against the headless runner's pictures of the same keys) and hears (the samples the audio
device was handed). One case a run:

    desktop_e2e.py --game BIN --replay BIN CASE

Exit status 0 when the case holds, 1 when it does not, 77 when there is no Xvfb to run it on.
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from array import array

SKIP = 77
SCREEN_W, SCREEN_H = 320, 200
RATE = 48000

COLOUR = [(0, 0, 0), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0xFF)]
GREY = [(0, 0, 0), (204, 204, 204), (136, 136, 136), (255, 255, 255)]

# Samples of a stretch of sound-clock time (1/32 of a 1/18.2 s tick).
def samples_at(ticks32):
    return ticks32 * 7500 // 91


TITLE_BURST = samples_at(100 * 16) - samples_at(0)   # 100 tones of half a tick
LAUNCH_SWEEP = samples_at(191 * 3) - samples_at(0)   # 191 tones of 3/32 tick
BEEP = samples_at(128)                                # 800 Hz for 4 ticks
THRUST_NOTE = samples_at(7)                           # a note of the tunes, 7/32 tick


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# --- the X display -------------------------------------------------------------------------

class Xvfb:
    def __init__(self, work, size=(1280, 1024)):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(work, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            if self.process.poll() is not None:
                raise Failure("Xvfb ended at start-up (see %s)" % self.log.name)
            if time.monotonic() > deadline:
                raise Failure("Xvfb did not report its display")
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def x_env(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_VIDEODRIVER"] = "x11"
    return env


def xdotool(display, *args, timeout=20):
    result = subprocess.run(["xdotool", *args], env=x_env(display), capture_output=True, timeout=timeout)
    return result.stdout.decode().split()


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    check(d, "cannot open display %s to close the window" % display)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(d, int(window), 0, 0, ctypes.byref(event))
    x.XFlush(d)
    x.XCloseDisplay(d)


# --- the game under test -------------------------------------------------------------------

def restore_interrupt():
    # A background job may inherit an ignored SIGINT; the player's Ctrl+C must reach the game.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


class SoundTap(threading.Thread):
    """What SDL's disk driver writes, through a pipe: the game closes its device while the
    speaker rests and opens it again (which would start a plain file afresh)."""

    def __init__(self, path):
        super().__init__(daemon=True)
        os.mkfifo(path)
        # Open without a writer; reads give nothing while there is none.
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.start()

    def run(self):
        while not self.done.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            chunk = os.read(self.fd, 1 << 16) if ready else b""
            if chunk:
                with self.lock:
                    self.data += chunk
            else:
                time.sleep(0.005)
        os.close(self.fd)

    def bytes(self):
        with self.lock:
            return bytes(self.data)

    def close(self):
        # What the ended game wrote last is in the pipe still: read it before stopping.
        time.sleep(0.2)
        self.done.set()
        self.join(5)


class Game:
    def __init__(self, binary, display, work, args=(), audio="disk", config=None, scale=3, volume=100):
        self.display = display
        self.sound_file = os.path.join(work, "sound-%d.raw" % time.monotonic_ns())
        self.tap = SoundTap(self.sound_file)
        env = x_env(display)
        env["SDL_AUDIODRIVER"] = audio
        env["SDL_DISKAUDIOFILE"] = self.sound_file
        # The player's own settings stay out of it: each run has its own, empty unless given.
        env["XDG_CONFIG_HOME"] = config or os.path.join(work, "config-%d" % time.monotonic_ns())
        if "ASAN_OPTIONS" in env:
            supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
            env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % supp
        self.stderr_path = os.path.join(work, "game.stderr")
        self.stderr = open(self.stderr_path, "wb")
        # A known window and full volume unless the case says otherwise (None: what the game
        # chooses).
        defaults = ([] if scale is None else ["--scale", str(scale)]) + ([] if volume is None else ["--volume", str(volume)])
        self.process = subprocess.Popen([binary, *defaults, *args], env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr, preexec_fn=restore_interrupt)
        self.window = wait_for("the game's window", self.find_window, 60, 0.1)
        xdotool(display, "windowfocus", "--sync", self.window)

    def find_window(self):
        if self.process.poll() is not None:
            raise Failure("the game ended before its window appeared: status %s, %s" %
                          (self.process.returncode, self.errors()))
        found = xdotool(self.display, "search", "--onlyvisible", "--name", "^QUOREVAN$")
        return found[0] if found else None

    def errors(self):
        if not self.stderr.closed:
            self.stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace").strip()

    def messages(self):
        """The game's own lines, without the notes SDL's disk driver prints as it opens."""
        return [line for line in self.errors().splitlines() if not line.startswith("CRITICAL: ")]

    def keys(self, *names):
        xdotool(self.display, "key", "--delay", "30", *names)

    def capture(self):
        result = subprocess.run(["import", "-silent", "-window", self.window, "-depth", "8", "ppm:-"], env=x_env(self.display),
                                capture_output=True, timeout=30)
        check(result.returncode == 0, "import failed: %s" % result.stderr.decode(errors="replace"))
        return parse_ppm(result.stdout)

    def resize(self, width, height):
        # At the top left, so all of the window is on the virtual screen for the capture.
        xdotool(self.display, "windowmove", "--sync", self.window, "0", "0")
        xdotool(self.display, "windowsize", "--sync", self.window, str(width), str(height))

    def close_window(self):
        close_window(self.display, self.window)

    def interrupt(self):
        self.process.send_signal(signal.SIGINT)

    def wait_end(self, timeout):
        """Exit status and seconds taken, or a failure if it does not end in time."""
        start = time.monotonic()
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game was still running %.1f s later" % timeout)
        return status, time.monotonic() - start

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()
        self.tap.close()

    def size(self):
        return self.capture()[:2]

    def minimum_size(self):
        """The smallest size the window asks the window manager for, from its size hints."""
        result = subprocess.run(["xprop", "-id", self.window, "WM_NORMAL_HINTS"], env=x_env(self.display),
                                capture_output=True, timeout=20)
        for line in result.stdout.decode().splitlines():
            if "minimum size" in line:
                words = line.split()
                return int(words[-3]), int(words[-1])
        return None

    def sound(self):
        if self.process.poll() is not None:
            self.tap.close()
        data = self.tap.bytes()
        samples = array("h")
        samples.frombytes(data[: len(data) // 2 * 2])
        if sys.byteorder != "little":
            samples.byteswap()
        return samples


# --- pictures ------------------------------------------------------------------------------

def parse_ppm(data):
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    check(fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM from import")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1: at + 1 + width * height * 3]


def read_pgm(path):
    data = open(path, "rb").read()
    header = data.split(b"\n", 3)
    check(header[0] == b"P5" and header[1] == b"320 200" and header[2] == b"3", "unexpected PGM " + path)
    return header[3][: SCREEN_W * SCREEN_H]


def picture_rect(width, height, scaling="sharp"):
    """Where the game puts its 320x200 picture in a window of the given size."""
    def largest(shape_w, shape_h):
        if width * shape_h >= height * shape_w:
            w, h = (height * shape_w * 2 + shape_h) // (2 * shape_h), height
        else:
            w, h = width, (width * shape_h * 2 + shape_w) // (2 * shape_w)
        return max(1, min(w, width)), max(1, min(h, height))

    def width_for(h):
        return (h * 8 + 3) // 6
    if scaling == "square":
        scale = min(width // SCREEN_W, height // SCREEN_H)
        w, h = (SCREEN_W * scale, SCREEN_H * scale) if scale else largest(SCREEN_W, SCREEN_H)
    elif scaling == "pixel":
        scale = height // SCREEN_H
        while scale > 0 and width_for(SCREEN_H * scale) > width:
            scale -= 1
        if scale > 0 and width_for(SCREEN_H * scale) >= SCREEN_W:
            w, h = width_for(SCREEN_H * scale), SCREEN_H * scale
        else:
            w, h = largest(4, 3)
    else:
        w, h = largest(4, 3)
    return (width - w) // 2, (height - h) // 2, w, h


def nearest(length, source):
    return [(2 * i + 1) * source // (2 * length) for i in range(length)]


def sharp_map(length, source):
    """The sharp scaling along one axis, as the game computes it: (source pixel, weight of the
    next out of 256) for each output pixel."""
    k = max(length // source, 1)
    found = []
    for i in range(length):
        centre = (2 * i + 1) * source
        at, past = divmod(centre, 2 * length)
        if 2 * past >= 2 * length:
            past -= 2 * length
        else:
            at -= 1
        if length >= 2 * source:
            num, den = length + k * past, 2 * length
        elif length > source:
            num, den = (length - source) + past, 2 * (length - source)
        else:
            num, den = (1 if past >= 0 else 0), 1
        weight = 0 if num <= 0 else 256 if num >= den else min(256, (num * 512 + den) // (2 * den))
        if weight == 256:
            at, weight = at + 1, 0
        if at < 0:
            at, weight = 0, 0
        if at >= source - 1 and weight > 0:
            weight = 0
        found.append((min(at, source - 1), weight))
    return found


def blend(a, b, weight):
    return bytes((x * (256 - weight) + y * weight) >> 8 for x, y in zip(a, b))


def centre_index(source_pixel, length, source):
    """The output pixel under a source pixel's centre."""
    return (2 * source_pixel + 1) * length // (2 * source)


def screen_from_capture(capture, palette, scaling="sharp"):
    """The 320x200 colour numbers the window shows, read at each source pixel's centre (which
    every scaling shows in that pixel's colour alone), or a failure saying where the window
    shows something else."""
    width, height, rgb = capture
    x0, y0, w, h = picture_rect(width, height, scaling)
    index = {bytes(c): i for i, c in enumerate(palette)}
    pixels = bytearray(SCREEN_W * SCREEN_H)
    xs = [x0 + centre_index(sx, w, SCREEN_W) for sx in range(SCREEN_W)]
    for sy in range(SCREEN_H):
        y = y0 + centre_index(sy, h, SCREEN_H)
        line = y * width
        for sx in range(SCREEN_W):
            at = (line + xs[sx]) * 3
            colour = rgb[at:at + 3]
            if colour not in index:
                raise Failure("pixel (%d, %d) of the window shows %s, not a colour of %s" %
                              (xs[sx], y, colour.hex(), [bytes(c).hex() for c in palette]))
            pixels[sy * SCREEN_W + sx] = index[colour]
    return bytes(pixels)


def check_whole_window(capture, pixels, palette, scaling="sharp"):
    """Drawn back the way the game scales, the screen must give the whole window exactly: with
    nearest neighbour every output pixel the colour of the one source pixel under it, with
    sharp scaling the blends of whole-number blocks; bars in black."""
    width, height, rgb = capture
    x0, y0, w, h = picture_rect(width, height, scaling)
    colours = [bytes(c) for c in palette]
    black_row = b"\0" * (width * 3)
    left, right = b"\0" * (x0 * 3), b"\0" * ((width - x0 - w) * 3)
    if scaling == "sharp":
        columns, rows = sharp_map(w, SCREEN_W), sharp_map(h, SCREEN_H)
    else:
        columns = [(c, 0) for c in nearest(w, SCREEN_W)]
        rows = [(r, 0) for r in nearest(h, SCREEN_H)]
    source_rows = {}

    def source_row(sy):
        if sy not in source_rows:
            row = pixels[sy * SCREEN_W:(sy + 1) * SCREEN_W]
            out = []
            for c, weight in columns:
                a = colours[row[c]]
                out.append(a if weight == 0 else blend(a, colours[row[c + 1]], weight))
            source_rows[sy] = out
        return source_rows[sy]

    blended = {}
    for y in range(height):
        if not y0 <= y < y0 + h:
            expected = black_row
        else:
            r, weight = rows[y - y0]
            if (r, weight) not in blended:
                upper = source_row(r)
                line = upper if weight == 0 else [blend(a, b, weight) for a, b in zip(upper, source_row(r + 1))]
                blended[(r, weight)] = left + b"".join(line) + right
            expected = blended[(r, weight)]
        actual = rgb[y * width * 3:(y + 1) * width * 3]
        if actual != expected:
            x = next(i for i in range(0, len(actual), 3) if actual[i:i + 3] != expected[i:i + 3]) // 3
            raise Failure("window pixel (%d, %d) is %s where %s scaling gives %s" %
                          (x, y, actual[x * 3:x * 3 + 3].hex(), scaling, expected[x * 3:x * 3 + 3].hex()))


def differing_rows(a, b):
    return [y for y in range(SCREEN_H) if a[y * SCREEN_W:(y + 1) * SCREEN_W] != b[y * SCREEN_W:(y + 1) * SCREEN_W]]


class Replay:
    """The headless runner's pictures of the same keys: what the window must show."""

    def __init__(self, binary, work):
        self.binary = binary
        self.work = work
        self.runs = 0

    def run(self, script, snaps, frames=None):
        self.runs += 1
        script_path = os.path.join(self.work, "replay%d.txt" % self.runs)
        with open(script_path, "w") as f:
            f.write(script)
        args = [self.binary]
        if frames:
            args += ["--frames", str(frames)]
        files = {}
        for when in snaps:
            files[when] = os.path.join(self.work, "replay%d-%s.pgm" % (self.runs, when))
            args += ["--snap", "%s:%s" % (when, files[when])]
        result = subprocess.run(args + [script_path], capture_output=True, timeout=60)
        check(result.returncode == 0, "replay failed: %s" % result.stderr.decode(errors="replace"))
        return {when: read_pgm(path) for when, path in files.items() if os.path.exists(path)}

    def end(self, script):
        return self.run(script, ["end"])["end"]

    def frames(self, script, count):
        pictures = self.run(script, [str(f) for f in range(1, count + 1)], frames=count)
        first = {}
        for f in range(1, count + 1):
            if str(f) in pictures:
                first.setdefault(bytes(pictures[str(f)]), f)
        return first


def wait_for_screen(game, palette, expected, what, timeout=30, scaling="sharp"):
    """Captures until the window shows `expected`, then checks the whole window is exactly that
    picture scaled; returns the captures seen before it."""
    seen = []

    def shows():
        capture = game.capture()
        screen = screen_from_capture(capture, palette, scaling)
        if screen == expected:
            check_whole_window(capture, screen, palette, scaling)
            return True
        seen.append(screen)
        return False

    try:
        wait_for(what, shows, timeout, 0.1)
    except Failure as failure:
        if seen:
            raise Failure("%s; the last picture differs in rows %s" % (failure, differing_rows(seen[-1], expected)[:12]))
        raise
    return seen


def wait_for_frame(game, palette, frames, what, timeout=30, unlike=None):
    """Captures until the window shows one of the frames (and not `unlike`): its number."""
    found = {}

    def shows():
        capture = game.capture()
        screen = screen_from_capture(capture, palette)
        found["frame"] = frames.get(screen) if screen != unlike else None
        found["screen"] = screen
        if found["frame"] is not None:
            check_whole_window(capture, screen, palette)
        return found["frame"] is not None

    wait_for(what, shows, timeout, 0.1)
    return found["frame"], found["screen"]


def colours_in(capture):
    _, _, rgb = capture
    return {rgb[i:i + 3] for i in range(0, len(rgb), 3 * 7)}


# --- sound ---------------------------------------------------------------------------------

LOUD = 6000 // 3  # a third of the tone amplitude at full volume


def bursts(samples, gap_samples=48):
    """(first, last) sample of each stretch of sound. Contiguous tones make one stretch; the
    rest after each note of a tune (1/32 tick, 82 samples) ends one."""
    gap = gap_samples
    found = []
    start = last = None
    for i, v in enumerate(samples):
        if v > LOUD or v < -LOUD:
            if start is None:
                start = i
            elif i - last > gap:
                found.append((start, last))
                start = i
            last = i
    if start is not None:
        found.append((start, last))
    return found


def pitch(samples, first, last):
    crossings = sum(1 for i in range(first + 1, last) if (samples[i - 1] > 0) != (samples[i] > 0))
    return crossings / 2 / ((last - first) / RATE)


class Run:
    """Stretches of sound with no silence of 50 ms between them: one sequence of tones. A gap
    of a few milliseconds inside one means the game ran late on a busy machine and started a
    tone after the one before had ended; the tones themselves keep their lengths."""

    def __init__(self, samples, stretches):
        self.stretches = stretches
        self.sound = array("h")
        for first, last in stretches:
            self.sound.extend(samples[first:last + 1])

    def describe(self):
        return "%.5f s of sound in %d stretches from sample %d" % (
            len(self.sound) / RATE, len(self.stretches), self.stretches[0][0])


def runs(samples, silence_seconds=0.05):
    found, current = [], []
    for stretch in bursts(samples):
        if current and stretch[0] - current[-1][1] > silence_seconds * RATE:
            found.append(Run(samples, current))
            current = []
        current.append(stretch)
    if current:
        found.append(Run(samples, current))
    return found


def check_sound_time(run, expected, what):
    check(abs(len(run.sound) - expected) <= RATE // 1000,
          "%s: %s, not %.5f s" % (what, run.describe(), expected / RATE))


# --- the cases -----------------------------------------------------------------------------

NOTICE_ROWS = set(range(176, 184))  # text row 23: the notice, then the question written over it


def title_screens(replay):
    return replay.end("# no keys: the run ends at the colour question\n")


def title_playing(screen, question):
    """The title with its notice: the question's picture but for the notice row."""
    rows = set(differing_rows(screen, question))
    return bool(rows) and rows <= NOTICE_ROWS


def case_title(args, display, work, game_args=(), audio="disk"):
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work, game_args, audio)
    try:
        seen = wait_for_screen(game, COLOUR, question, "the colour question")
        check(any(title_playing(s, question) for s in seen),
              "the title with its notice was never shown while its tones played")
        # The question stays, waiting, whatever time passes.
        time.sleep(0.5)
        check(screen_from_capture(game.capture(), COLOUR) == question, "the question did not stay")
        game.close_window()
        status, _ = game.wait_end(10)
        check(status == 0, "exit status %d after closing the window" % status)
        return game
    finally:
        game.stop()


def case_title_sound(args, display, work):
    game = case_title(args, display, work)
    found = runs(game.sound())
    check(len(found) == 1, "expected the title burst alone, found %s" % [r.describe() for r in found])
    check_sound_time(found[0], TITLE_BURST, "the title burst")


def case_title_mute(args, display, work):
    game = case_title(args, display, work, ["--mute"])
    samples = game.sound()
    check(not any(samples), "--mute played %d non-zero samples" % sum(1 for s in samples if s))


def case_title_no_audio(args, display, work):
    game = case_title(args, display, work, audio="no-such-driver")
    lines = game.errors().splitlines()
    check(len(lines) == 1 and "playing silently" in lines[0], "expected one line about the silence, got %r" % lines)


def case_play(args, display, work):
    replay = Replay(args.replay, work)
    instructions = replay.end("keys y\n")
    # The keypad's 6 (Num Lock off: the right arrow), typed during the launch sweep, waits for
    # the first frame: the ship gets under way.
    frames = replay.frames("keys y space right\n", 600)
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        game.keys("y")
        wait_for_screen(game, COLOUR, instructions, "the instruction page in colour")
        game.keys("space", "KP_Right")
        frame, screen = wait_for_frame(game, COLOUR, frames, "a frame of the play-field")
        capture = game.capture()
        check({bytes(c) for c in COLOUR} <= colours_in(capture), "the play-field lacks one of the four colours")
        later, _ = wait_for_frame(game, COLOUR, frames, "the play-field moving on", 30, unlike=screen)
        check(later > frame, "the play-field went back from frame %d to %d" % (frame, later))

        # Resized, the picture keeps its shape: centred, black bars, still exact.
        game.resize(1100, 700)
        wait_for("the resized window", lambda: game.capture()[:2] == (1100, 700), 10)
        wait_for_frame(game, COLOUR, frames, "a frame in the resized window")
        game.resize(500, 900)
        wait_for("the second resize", lambda: game.capture()[:2] == (500, 900), 10)
        wait_for_frame(game, COLOUR, frames, "a frame in the narrow window")

        game.close_window()
        status, seconds = game.wait_end(5)
        check(status == 0, "exit status %d after closing the window" % status)
        check(seconds < 1.0, "the game took %.2f s to end after its window was closed" % seconds)

        found = runs(game.sound())
        check(len(found) == 2, "expected the title burst, then the launch sweep and the thrust tune, found %s" %
              [r.describe() for r in found])
        check_sound_time(found[0], TITLE_BURST, "the title burst")
        # The first frame's thrust tune (eight notes of 7/32 tick) follows the sweep at once.
        check_sound_time(found[1], LAUNCH_SWEEP + 8 * THRUST_NOTE, "the launch sweep and the thrust tune")
        sweep = found[1].sound
        low = pitch(sweep, 0, RATE // 20)
        high = pitch(sweep, LAUNCH_SWEEP - RATE // 20, LAUNCH_SWEEP)
        check(90 < low < 200 and 1800 < high < 2010, "the sweep rises from %.0f Hz to %.0f Hz" % (low, high))
        print("title burst: %s; sweep and tune: %s; sweep from %.0f Hz to %.0f Hz; closed in %.3f s" %
              (found[0].describe(), found[1].describe(), low, high, seconds))
    finally:
        game.stop()


def case_grey(args, display, work):
    replay = Replay(args.replay, work)
    instructions = replay.end("keys n\n")
    frames = replay.frames("keys n space\n", 600)
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        game.keys("n")
        wait_for_screen(game, GREY, instructions, "the instruction page in grey")
        game.keys("space")
        wait_for_frame(game, GREY, frames, "a frame of the play-field in grey")
        check({bytes(c) for c in GREY} <= colours_in(game.capture()), "the grey play-field lacks one of its greys")
    finally:
        game.stop()


def case_farewell(args, display, work):
    replay = Replay(args.replay, work)
    farewell = replay.end("keys y space * x\n")
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        game.keys("y", "space", "asterisk", "x")
        wait_for_screen(game, COLOUR, farewell, "the farewell line")
        status, _ = game.wait_end(15)
        check(status == 0, "exit status %d after the farewell" % status)
    finally:
        game.stop()


def case_restart(args, display, work):
    # A cursor key starts the game from the instruction page; Return at the game over restarts.
    replay = Replay(args.replay, work)
    again = replay.end("keys y right * return\n")
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        game.keys("y", "Right", "asterisk", "Return")
        wait_for_screen(game, COLOUR, again, "the title again after Return", 40)
        # The question shows as the burst's last tone starts: let that tone end before Ctrl+C.
        time.sleep(0.5)
        game.interrupt()
        status, _ = game.wait_end(5)
        check(status == 0, "exit status %d after Ctrl+C" % status)
        # The game-over tone was cut short by the restart, since Return was already waiting (how
        # much of it sounded first depends on how soon the game ran on).
        found = runs(game.sound())
        check(len(found) >= 3, "expected title, sweep and title again, found %s" % [r.describe() for r in found])
        check_sound_time(found[0], TITLE_BURST, "the first title burst")
        check_sound_time(found[-1], TITLE_BURST, "the second title burst")
    finally:
        game.stop()


def case_type_ahead(args, display, work):
    # Keys typed while the title plays wait in a buffer of 15, as on the PC; the rest are lost.
    # Each waiting "x" is answered at the question with a beep.
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work)
    try:
        wait_for("the title", lambda: title_playing(screen_from_capture(game.capture(), COLOUR), question), 30)
        game.keys(*["x"] * 20)
        wait_for_screen(game, COLOUR, question, "the colour question")
        time.sleep(15 * BEEP / RATE + 1.0)
        game.close_window()
        game.wait_end(5)
        # The beeps follow the title's tones at once: one sequence, 15 beeps longer than the title.
        found = runs(game.sound())
        check(len(found) == 1, "expected the title burst and the beeps in one, found %s" % [r.describe() for r in found])
        check_sound_time(found[0], samples_at(100 * 16 + 15 * 128), "the title burst and 15 beeps")
        beeps = pitch(found[0].sound, TITLE_BURST, len(found[0].sound))
        check(790 < beeps < 810, "the beeps sound at %.0f Hz" % beeps)
    finally:
        game.stop()


def case_host_keys(args, display, work):
    # Alt+Enter and F11 are the desktop's: the question hears nothing of them, so no beep.
    # (What the window then looks like is the window manager's doing; bare Xvfb has none.)
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, question, "the colour question")
        game.keys("F11", "alt+Return", "F11", "alt+Return", "alt+KP_Enter", "alt+KP_Enter")
        time.sleep(0.5)
        game.keys("q")  # a key of the game's own: one beep
        time.sleep(BEEP / RATE + 0.5)
        game.close_window()
        game.wait_end(5)
        found = runs(game.sound())
        check(len(found) == 2, "expected the title burst and one beep, found %s" % [r.describe() for r in found])
        check_sound_time(found[1], BEEP, "the one beep")
    finally:
        game.stop()


def close_during(args, display, work, state):
    """Ends the game from the given state and checks it ends at once, with status 0."""
    game = Game(args.game, display, work)
    try:
        replay = Replay(args.replay, work)
        question = title_screens(replay)
        if state == "title tones":
            wait_for("the title", lambda: title_playing(screen_from_capture(game.capture(), COLOUR), question), 30)
            game.interrupt()
        else:
            wait_for_screen(game, COLOUR, question, "the colour question")
            if state == "pause":
                frames = replay.frames("keys y space\n", 600)
                game.keys("y", "space")
                wait_for_frame(game, COLOUR, frames, "the play-field")
                game.keys("a")
                time.sleep(0.5)
            elif state == "explosion":
                frames = replay.frames("keys y space\n", 600)
                game.keys("y", "space")
                wait_for_frame(game, COLOUR, frames, "the play-field")
                # Sinking at full rate, the ship reaches the ground in eight frames; the
                # explosion and fuel sweep then take two seconds.
                game.keys(*["2"] * 6)
                time.sleep(1.0)
            game.close_window()
        status, seconds = game.wait_end(5)
        check(status == 0, "exit status %d when ended during the %s" % (status, state))
        check(seconds < 1.0, "the game took %.2f s to end during the %s" % (seconds, state))
        if state == "explosion":
            # The debris tones (40 to 240 Hz) were still sounding when the window closed.
            samples = game.sound()
            first, last = bursts(samples)[-1]
            check(len(samples) - last < RATE // 10, "no sound when the window closed")
            debris = pitch(samples, first, last)
            check(40 <= debris <= 240, "the last sound was at %.0f Hz, not the explosion's" % debris)
        print("ended during the %s in %.3f s" % (state, seconds))
    finally:
        game.stop()


def case_scaling(args, display, work, scaling):
    """Every source pixel shown, in its own colour at its centre and the whole window exactly
    the scaled picture, at every size: the smallest whole scale, a narrow tall window, an odd
    size, the smallest window allowed and a big one."""
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    smallest = (320, 200) if scaling == "square" else (320, 240)
    game = Game(args.game, display, work, ["--scaling", scaling], scale=1)
    try:
        check(game.size() == smallest, "--scale 1 opened a %dx%d window, not %dx%d" % (game.size() + smallest))
        check(game.minimum_size() == smallest,
              "the window's smallest size is %s, not %dx%d" % ((game.minimum_size(),) + smallest))
        wait_for_screen(game, COLOUR, question, "the question at scale 1", scaling=scaling)
        for size in [(500, 900), (1100, 700), smallest, (2400, 1500)]:
            game.resize(*size)
            wait_for("the window at %dx%d" % size, lambda: game.size() == size, 10)
            wait_for_screen(game, COLOUR, question, "the question in %dx%d" % size, scaling=scaling)
            x, y, w, h = picture_rect(size[0], size[1], scaling)
            check(w >= SCREEN_W and h >= SCREEN_H, "a %dx%d picture in %dx%d" % (w, h, size[0], size[1]))
            print("%s at %dx%d: the picture at (%d, %d), %dx%d" % (scaling, size[0], size[1], x, y, w, h))
    finally:
        game.stop()


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def level(samples):
    """The square wave's usual height: the median size of the samples while it sounds (peaks
    vary with where the game's timing let each edge fall)."""
    loud = sorted(abs(v) for v in samples if abs(v) > 50)
    return loud[len(loud) // 2] if loud else 0


def case_settings(args, display, work):
    """What the player set is there the next time; the command line wins for its run and is not
    kept; lines of others are kept."""
    config = os.path.join(work, "config")
    path = os.path.join(config, "quorevan", "settings")
    write_file(path, b"# the player's own note\npad.play.x = space\nvolume = 40\nscaling = pixel\n")
    replay = Replay(args.replay, work)
    question = title_screens(replay)

    # First run: the settings' scaling and volume; a resize is kept once it has come to rest.
    game = Game(args.game, display, work, config=config, volume=None)
    try:
        wait_for_screen(game, COLOUR, question, "the question, scaled as the settings say", scaling="pixel")
        game.resize(700, 500)
        wait_for("the resized window", lambda: game.size() == (700, 500), 10)
        wait_for("the window size in the settings", lambda: b"window = 700x500\n" in read_file(path), 10)
        game.close_window()
        game.wait_end(5)
        quiet = level(game.sound())
    finally:
        game.stop()
    check(read_file(path) == b"# the player's own note\npad.play.x = space\nvolume = 40\nscaling = pixel\n"
          b"window = 700x500\n", "the settings file after the first run: %r" % read_file(path))

    # Second run: the remembered size; the command line's scaling and volume win but are not
    # kept; Alt+Enter is kept at once.
    game = Game(args.game, display, work, ["--scaling", "sharp", "--volume", "100"], config=config, scale=None,
                volume=None)
    try:
        check(game.size() == (700, 500), "the second run opened %dx%d, not the remembered 700x500" % game.size())
        wait_for_screen(game, COLOUR, question, "the question, scaled as the command line says", scaling="sharp")
        game.keys("alt+Return")
        wait_for("fullscreen in the settings", lambda: b"fullscreen = yes\n" in read_file(path), 10)
        game.close_window()
        game.wait_end(5)
        # The same title burst at volume 100 and at 40, which is 0.16 of the level.
        full = level(game.sound())
        check(abs(quiet / full - 0.16) < 0.005, "the sound is %d high at volume 40, %d at 100" % (quiet, full))
        print("the sound is %d high at volume 40, %d at 100" % (quiet, full))
        check(game.messages() == [], "the game said %r" % game.messages())
    finally:
        game.stop()
    kept = read_file(path)
    for line in [b"# the player's own note\n", b"pad.play.x = space\n", b"volume = 40\n", b"scaling = pixel\n",
                 b"window = 700x500\n", b"fullscreen = yes\n"]:
        check(line in kept, "the settings lost %r: %r" % (line, kept))


def case_settings_damaged(args, display, work):
    """A damaged file: one line, the defaults, and the file as it was, whatever the player does."""
    config = os.path.join(work, "config")
    path = os.path.join(config, "quorevan", "settings")
    damaged = b"volume = 10\nscaling = square\n\0\x01\x02 not text"
    write_file(path, damaged)
    replay = Replay(args.replay, work)
    game = Game(args.game, display, work, config=config)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the question, scaled by the default")
        game.resize(700, 500)
        game.keys("alt+Return")
        time.sleep(1.0)
        game.close_window()
        game.wait_end(5)
        lines = game.messages()
        check(len(lines) == 1 and "settings" in lines[0] and "defaults" in lines[0],
              "expected one line about the settings, got %r" % lines)
    finally:
        game.stop()
    check(read_file(path) == damaged, "the damaged settings were rewritten: %r" % read_file(path))
    check(sorted(os.listdir(os.path.dirname(path))) == ["settings"], "files beside the settings: %s" %
          os.listdir(os.path.dirname(path)))


def case_sound_rest(args, display, work):
    """While a key is awaited in silence the audio device rests (SDL's disk driver is handed
    nothing at all); the next tone still comes whole, at its length."""
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, question, "the colour question")
        # The device rests after a second of silence: once it has, nothing more arrives.
        def resting():
            before = len(game.tap.bytes())
            time.sleep(1.0)
            return len(game.tap.bytes()) == before
        wait_for("the audio device to rest", resting, 20, 0.1)
        game.keys("q")
        wait_for("the beep", lambda: len(runs(game.sound())) == 2, 10)
        time.sleep(BEEP / RATE + 0.5)
        game.close_window()
        game.wait_end(5)
        found = runs(game.sound())
        check(len(found) == 2, "expected the title burst and one beep, found %s" % [r.describe() for r in found])
        check_sound_time(found[0], TITLE_BURST, "the title burst")
        check_sound_time(found[1], BEEP, "the beep after the rest")
        print("after the rest: %s" % found[1].describe())
    finally:
        game.stop()


def case_no_display(args, work):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_VIDEODRIVER"] = "x11"
    result = subprocess.run([args.game], env=env, capture_output=True, timeout=30)
    lines = result.stderr.decode(errors="replace").splitlines()
    check(result.returncode != 0, "exit status 0 without a display")
    check(len(lines) == 1 and lines[0].startswith("quorevan: "), "expected one line of error, got %r" % lines)


def case_options(args, work):
    cases = [
        (["--help"], 0, "usage: quorevan", ""),
        (["--version"], 0, "quorevan ", ""),
        (["--bogus"], 2, "", "quorevan: unknown option '--bogus'"),
        (["--fps", "0"], 2, "", "quorevan: option --fps needs a whole number"),
        (["--scale"], 2, "", "quorevan: option --scale needs a value"),
    ]
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # options are read before any window
    for argv, status, out, err in cases:
        result = subprocess.run([args.game, *argv], env=env, capture_output=True, timeout=30)
        stdout, stderr = result.stdout.decode(), result.stderr.decode()
        check(result.returncode == status, "%s: exit status %d, not %d" % (argv, result.returncode, status))
        check(stdout.startswith(out), "%s: printed %r" % (argv, stdout))
        if err:
            check(stderr.startswith(err) and stderr.count("\n") == 1, "%s: said %r" % (argv, stderr))


DISPLAY_CASES = {
    "title": case_title_sound,
    "title-mute": case_title_mute,
    "title-no-audio": case_title_no_audio,
    "play": case_play,
    "grey": case_grey,
    "farewell": case_farewell,
    "restart": case_restart,
    "type-ahead": case_type_ahead,
    "host-keys": case_host_keys,
    "close-title-tones": lambda a, d, w: close_during(a, d, w, "title tones"),
    "close-question": lambda a, d, w: close_during(a, d, w, "colour question"),
    "close-pause": lambda a, d, w: close_during(a, d, w, "pause"),
    "close-explosion": lambda a, d, w: close_during(a, d, w, "explosion"),
    "scaling-sharp": lambda a, d, w: case_scaling(a, d, w, "sharp"),
    "scaling-pixel": lambda a, d, w: case_scaling(a, d, w, "pixel"),
    "scaling-square": lambda a, d, w: case_scaling(a, d, w, "square"),
    "settings": case_settings,
    "settings-damaged": case_settings_damaged,
    "sound-rest": case_sound_rest,
}
# Cases whose windows grow past the usual virtual screen.
SCREEN_SIZES = {"scaling-sharp": (2560, 1600), "scaling-pixel": (2560, 1600), "scaling-square": (2560, 1600)}
PLAIN_CASES = {"no-display": case_no_display, "options": case_options}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("case", choices=sorted(list(DISPLAY_CASES) + list(PLAIN_CASES)))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorevan-e2e-")
    xvfb = None
    try:
        if args.case in PLAIN_CASES:
            PLAIN_CASES[args.case](args, work)
        else:
            if shutil.which("Xvfb") is None:
                print("Xvfb is not installed: skipped")
                return SKIP
            xvfb = Xvfb(work, SCREEN_SIZES.get(args.case, (1280, 1024)))
            DISPLAY_CASES[args.case](args, xvfb.display, work)
    except Failure as failure:
        print("FAILED: %s (files in %s)" % (failure, work))
        return 1
    finally:
        if xvfb is not None:
            xvfb.close()
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
