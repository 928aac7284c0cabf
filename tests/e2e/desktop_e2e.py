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
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from array import array

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import Failure, Xvfb, wait_for, x_env  # noqa: E402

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


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- the X display -------------------------------------------------------------------------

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


def with_leak_suppressions(env):
    """Under the sanitizers, the system libraries' own leaks (lsan.supp) are not the game's."""
    if "ASAN_OPTIONS" in env:
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % supp
    return env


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
            if not (ready and self.take()):
                time.sleep(0.005)
        os.close(self.fd)

    def take(self):
        """Reads what the pipe holds now, under the lock, so what is read is never in between."""
        with self.lock:
            try:
                chunk = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                # Readiness can be spurious while the game closes and reopens its device.
                chunk = b""
            self.data += chunk
            return len(chunk) > 0

    def drain(self):
        """Takes in at once all that was written before now (a busy machine may leave this
        thread behind the writer)."""
        while self.take():
            pass

    def bytes(self):
        with self.lock:
            return bytes(self.data)

    def close(self):
        # What the ended game wrote last is in the pipe still: read it before stopping.
        time.sleep(0.2)
        self.done.set()
        self.join(5)


class Game:
    def __init__(self, binary, display, work, args=(), audio="disk", close_stderr=False, config=None, scale=3,
                 volume=100, data=None):
        self.display = display
        self.sound_file = os.path.join(work, "sound-%d.raw" % time.monotonic_ns())
        self.tap = SoundTap(self.sound_file)
        self.log_file = os.path.join(work, "test-%d.log" % time.monotonic_ns())
        env = x_env(display)
        env["QUOREVAN_TEST_LOG"] = self.log_file
        env["SDL_AUDIODRIVER"] = audio
        env["SDL_DISKAUDIOFILE"] = self.sound_file
        # The player's own settings stay out of it: each run has its own, empty unless given.
        env["XDG_CONFIG_HOME"] = config or os.path.join(work, "config-%d" % time.monotonic_ns())
        # And its hall of fame: the games each run finishes are kept here.
        env["XDG_DATA_HOME"] = data or os.path.join(work, "data-%d" % time.monotonic_ns())
        with_leak_suppressions(env)
        self.stderr_path = os.path.join(work, "game.stderr")
        self.stderr = open(self.stderr_path, "wb")
        def start():
            restore_interrupt()
            if close_stderr:
                os.close(2)
        # A known window and full volume unless the case says otherwise (None: what the game
        # chooses).
        defaults = ([] if scale is None else ["--scale", str(scale)]) + ([] if volume is None else ["--volume", str(volume)])
        self.process = subprocess.Popen([binary, *defaults, *args], env=env, stdout=subprocess.DEVNULL,
                                        stderr=None if close_stderr else self.stderr, preexec_fn=start)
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

    def log(self):
        """The program's own account of what it did so far (TestLog.hpp): a list of entries."""
        if not os.path.exists(self.log_file):
            return []
        with open(self.log_file) as f:
            text = f.read()
        # A line still being written is left for the next look.
        return [Entry(line, at) for at, line in enumerate(text.split("\n")[:-1])]

    def wait_log(self, what, predicate, timeout=30):
        """Waits until `predicate(entries)` holds for the log and returns what it returned."""
        def holds():
            if self.process.poll() is not None:
                raise Failure("the game ended (status %s) while waiting for %s: %s" %
                              (self.process.returncode, what, self.errors()))
            return predicate(self.log())
        return wait_for(what, holds, timeout, 0.02)

    def wait_played(self, schedule, what, timeout=30):
        """Waits until the audio device has been handed every sample of the schedule so far."""
        end = max(t.end for t in schedule)
        wait_for(what, lambda: self.sound_samples() >= end + EDGE_DELAY + 480, timeout, 0.02)

    def sound_samples(self):
        """How much of the speaker's timeline the device has played, as the capture holds it."""
        return len(self.sound())

    def captured(self):
        """What the device was handed, as it came, with nothing for the times it rested."""
        if self.process.poll() is not None:
            self.tap.close()
        data = self.tap.bytes()
        samples = array("h")
        samples.frombytes(data[: len(data) // 2 * 2])
        if sys.byteorder != "little":
            samples.byteswap()
        return samples

    def sound(self):
        """The capture laid on the speaker's timeline (on_timeline), by the log read with it."""
        entries = self.log()
        return on_timeline(self.captured(), entries)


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


def readable_screen(capture, palette, scaling):
    """The screen a capture shows, or None while the window is caught between two sizes (its
    new size captured before the game has drawn the picture for it): a later capture decides."""
    try:
        return screen_from_capture(capture, palette, scaling)
    except Failure:
        return None


def wait_for_screen(game, palette, expected, what, timeout=30, scaling="sharp"):
    """Captures until the window shows `expected`, then checks the whole window is exactly that
    picture scaled; returns the captures seen before it."""
    seen = []

    def shows():
        capture = game.capture()
        screen = readable_screen(capture, palette, scaling)
        if screen is None:
            return False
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
        screen = readable_screen(capture, palette, "sharp")
        if screen is None:
            return False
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


def pitch(samples, first, last):
    crossings = sum(1 for i in range(first + 1, last) if (samples[i - 1] > 0) != (samples[i] > 0))
    return crossings / 2 / ((last - first) / RATE)


class Entry:
    """One line of the test log: its kind, its fields, and where it stands in the log."""

    def __init__(self, line, at):
        self.at = at
        fields = line.split()
        self.kind = fields[0]
        self.fields = fields[1:]

    def number(self, i):
        return int(self.fields[i])


class Tone:
    """A tone as the program handed it to the speaker, on the speaker's sample timeline: it
    sounds from `begin` (or from where the device already was, if it came late) to `end`."""

    def __init__(self, entry):
        self.frequency = entry.number(0)
        self.scheduled = entry.number(1)
        self.end = entry.number(2)
        self.begin = min(max(self.scheduled, entry.number(3)), self.end)

    def audible(self):
        return 0 < self.frequency < RATE // 2

    def length(self):
        return self.end - self.begin


def tones_of(entries):
    return [Tone(e) for e in entries if e.kind == "tone"]


def sounded(entries):
    """The tones as the speaker sounded them: each cut short where a later stop silenced it, and
    those silenced before they began (a restart's stop) left out."""
    tones = []
    for e in entries:
        if e.kind == "tone":
            tones.append(Tone(e))
        elif e.kind == "stop":
            for t in tones:
                t.end = min(t.end, max(e.number(0), t.begin))
    return [t for t in tones if t.length() > 0]


# What the log tells besides the game's own steps: the player's keys, the audio device's rest
# and wake, the window's suspensions. Any of them may fall between two pictures of one build.
NOT_THE_GAMES = ("key", "rest", "wake", "suspend", "resume")


def builds(entries):
    """Where each start of the program ends its image build: the index of its last picture. Keys
    typed while it draws (the restart's own, or typed ahead), and the audio device resting after
    the sound before, come between its pictures."""
    found = []
    for i, e in enumerate(entries):
        if e.kind != "picture":
            continue
        after = next((x for x in entries[i + 1:] if x.kind not in NOT_THE_GAMES), None)
        if after is None or after.kind != "picture":
            found.append(i)
    return found


def title_of(entries, start):
    """The 100 tones of the title that follows the program's start number `start` (0 the first),
    or None while they are not all queued."""
    ends = builds(entries)
    if len(ends) <= start:
        return None
    tones = tones_of(entries[ends[start] + 1:])
    return tones[:100] if len(tones) >= 100 else None


# Output runs this many samples behind the timeline (SpeakerSignal::edgeHalfWidth).
EDGE_DELAY = 16
# The samples next to a tone's ends, where its band-limited edge is still rising or falling.
EDGE = 40


def capture_offset(samples, entries):
    """Where sample 0 of the speaker's timeline lies in the capture: found from the title's first
    tone and the device's buffers of 480 samples."""
    first = tones_of(entries)[0].begin
    loud = next((i for i, v in enumerate(samples) if v > LOUD or v < -LOUD), None)
    check(loud is not None, "the capture holds no sound at all")
    return round((loud - first - EDGE_DELAY) / 480) * 480 + EDGE_DELAY


def on_timeline(samples, entries):
    """The capture laid on the speaker's timeline with one offset for the whole run. Each time the
    device rested (closed) it had played up to the log's "rest" sample; the tone that woke it
    made it play on from the "wake" sample. The stretch between is put back as silence, and the
    silent buffers SDL hands a closing device are taken out, found as capture_offset finds the
    first: from the session's first tone and the device's buffers of 480 samples."""
    if not any(e.kind == "rest" for e in entries) or not tones_of(entries) or \
            not samples or -LOUD <= min(samples) <= max(samples) <= LOUD:
        return samples
    base = capture_offset(samples, entries) - EDGE_DELAY  # capture index of timeline sample 0
    out = array("h")
    start, at = 0, base  # the session's first timeline sample and its index in the capture
    for i, e in enumerate(entries):
        if e.kind != "rest":
            continue
        rest = e.number(0)
        ends = at + rest - start
        if len(samples) <= ends:
            break
        out.extend(samples[at:ends])
        wake = next((w for w in entries[i + 1:] if w.kind in ("wake", "rest")), None)
        if wake is None or wake.kind != "wake":
            at = ends
            break
        woke = wake.number(0)
        later = entries[wake.at + 1:]
        until = next((j for j, x in enumerate(later) if x.kind == "rest"), len(later))
        first = next((t for t in sounded(later[:until]) if t.audible()), None)
        loud = None
        if first is not None:
            loud = next((j for j in range(ends, len(samples)) if not -LOUD <= samples[j] <= LOUD), None)
        if loud is None:
            # Nothing of the woken device heard yet (or it played only silences): what the
            # capture holds after the rest is silence, left where it came.
            at = ends
            if first is not None:
                break
        else:
            at = ends + max(0, round((loud - ends - (first.begin - woke) - EDGE_DELAY) / 480)) * 480
        out.extend(array("h", bytes(2 * (woke - rest))))
        start = woke
    out.extend(samples[at:])
    return out


def check_heard(samples, offset, schedule, what):
    """The capture against the program's own schedule: sound all through each tone, silence
    between the tones and during the silences, up to the end of the last one. Returns the
    schedule's sound time in samples."""
    check(schedule, "%s: no tones" % what)
    end = schedule[-1].end + offset
    check(len(samples) >= end + EDGE, "%s: the device has played %d samples, not yet the %d the schedule needs" %
          (what, len(samples), end + EDGE))

    def quiet_run(first, last):
        longest = run = 0
        for i in range(first, last):
            run = run + 1 if -LOUD <= samples[i] <= LOUD else 0
            longest = max(longest, run)
        return longest

    sounding = [t for t in schedule if t.audible() and t.length() > 2 * EDGE]
    for t in sounding:
        first, last = t.begin + offset + EDGE, t.end + offset - EDGE
        # Each half-wave is loud but for its edges, which pass zero within a few samples.
        check(quiet_run(first, last) < 48, "%s: silence inside the %d Hz tone at timeline %d-%d" %
              (what, t.frequency, t.begin, t.end))
    previous_end = None
    for t in schedule:
        gaps = []
        if previous_end is not None and t.begin - previous_end > 2 * EDGE:
            gaps.append((previous_end, t.begin))
        if not t.audible() and t.length() > 2 * EDGE:
            gaps.append((t.begin, t.end))
        for a, b in gaps:
            loud = next((i for i in range(a + offset + EDGE, b + offset - EDGE) if not -LOUD <= samples[i] <= LOUD),
                        None)
            if loud is not None:
                raise Failure("%s: sound at timeline %d, between tones" % (what, loud - offset))
        previous_end = max(previous_end or 0, t.end)
    return sum(t.length() for t in schedule if t.audible())


def sound_of(samples, offset, schedule):
    """The captured samples of the schedule's tones, one after the other, without what lies
    between them."""
    sound = array("h")
    for t in schedule:
        if t.audible():
            sound.extend(samples[t.begin + offset:t.end + offset])
    return sound


def describe(schedule):
    late = sum(t.begin - t.scheduled for t in schedule)
    return "%d tones, %.5f s of sound from timeline sample %d%s" % (
        len(schedule), sum(t.length() for t in schedule if t.audible()) / RATE, schedule[0].begin,
        ", %d samples cut from late tones" % late if late else "")


def check_sound_time(heard, expected, schedule, what):
    """The game's rules fix every length: the schedule gives them to the sample, but for the
    rounding of each stretch of tones that a late start broke off from the one before (under a
    sample each); a tone that came late loses its start, which the schedule shows."""
    late = sum(t.begin - t.scheduled for t in schedule)
    breaks = sum(1 for a, b in zip(schedule, schedule[1:]) if b.scheduled != a.end)
    check(abs(heard + late - expected) <= breaks + 1, "%s: %s, not %.5f s" % (what, describe(schedule), expected / RATE))


# --- the cases -----------------------------------------------------------------------------

NOTICE_ROWS = set(range(176, 184))  # text row 23: the notice, then the question written over it


def title_screens(replay):
    return replay.end("# no keys: the run ends at the colour question\n")


PORT_NOTICE_ROWS = set(range(0, 8))  # text row 1: the port's own notice over the picture


def notice_over(capture, picture):
    """Whether the window shows `picture` with the port's notice over its top text row."""
    screen = readable_screen(capture, COLOUR, "sharp")
    if screen is None:
        return False
    rows = set(differing_rows(screen, picture))
    return bool(rows) and rows <= PORT_NOTICE_ROWS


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
        title = game.wait_log("the title's tones", lambda e: title_of(e, 0))
        if audio == "disk" and "--mute" not in game_args:
            game.wait_played(title, "the title's last tone played")
        game.close_window()
        status, _ = game.wait_end(10)
        check(status == 0, "exit status %d after closing the window" % status)
        return game
    finally:
        game.stop()


def case_title_sound(args, display, work):
    game = case_title(args, display, work)
    entries, samples = game.log(), game.sound()
    schedule = tones_of(entries)
    title = title_of(entries, 0)
    check(len(schedule) == 100, "expected the title's 100 tones alone, the program queued %d" % len(schedule))
    heard = check_heard(samples, capture_offset(samples, entries), title, "the title burst")
    check_sound_time(heard, TITLE_BURST, title, "the title burst")
    print("title burst: %s" % describe(title))


def case_title_mute(args, display, work):
    game = case_title(args, display, work, ["--mute"])
    samples = game.sound()
    check(not any(samples), "--mute played %d non-zero samples" % sum(1 for s in samples if s))


def case_unmute(args, display, work):
    # Started muted, the device is open at volume zero: MUTE OFF in the menu is heard at once,
    # at the next tone (the beep an "x" gets at the question).
    replay = Replay(args.replay, work)
    game = Game(args.game, display, work, ["--mute"])
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        title = game.wait_log("the title's tones", lambda e: title_of(e, 0))
        game.wait_played(title, "the title's last tone played")
        check(not any(game.sound()), "muted, the title was heard")
        game.keys("Escape", "Down", "Down", "Return", "Escape")
        wait_for("the menu closed", lambda: game.log()[-1].kind == "resume", 10)
        game.keys("x")
        beeps = game.wait_log("the beep", lambda e: [t for t in tones_of(e) if t.frequency == 800] or None)
        game.wait_played(beeps, "the beep played")
        samples = game.sound()
        beep = beeps[0]
        inside = samples[beep.begin + EDGE:beep.end - EDGE]
        loud = sum(1 for v in inside if v > LOUD or v < -LOUD)
        check(len(inside) > 0 and loud > len(inside) // 3,
              "the beep after unmuting: %d loud samples of %d" % (loud, len(inside)))
        print("unmuted: the beep's %d samples, %d of them loud" % (len(inside), loud))
    finally:
        game.stop()


def case_title_no_audio(args, display, work):
    game = case_title(args, display, work, audio="no-such-driver")
    lines = game.errors().splitlines()
    check(len(lines) == 1 and "playing silently" in lines[0], "expected one line about the silence, got %r" % lines)


def case_title_no_sound_device(args, display, work):
    # ALSA with no card to open prints its own lines to standard error; the player sees ours.
    os.environ["ALSA_CARD"] = "quorevan-no-such-card"
    game = case_title(args, display, work, audio="alsa")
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

        entries, samples = game.log(), game.sound()
        offset = capture_offset(samples, entries)
        after_title = tones_of(entries)[100:]
        title, sweep, tune = title_of(entries, 0), after_title[:191], after_title[191:207]
        check(len(tune) == 16, "expected the title, the sweep and the thrust tune, the program queued %s" %
              describe(tones_of(entries)))
        check_sound_time(check_heard(samples, offset, title, "the title burst"), TITLE_BURST, title, "the title burst")
        check_sound_time(check_heard(samples, offset, sweep, "the launch sweep"), LAUNCH_SWEEP, sweep, "the sweep")
        # The first frame's thrust tune: eight notes of 7/32 tick, each with its rest.
        heard = check_heard(samples, offset, tune, "the thrust tune")
        check_sound_time(heard, 8 * THRUST_NOTE, [t for t in tune if t.audible()], "the thrust tune")
        # Measured on the sweep's own tones, cut where the program put them, not across the gaps
        # that a late tone leaves.
        sound = sound_of(samples, offset, sweep)
        low = pitch(sound, 0, RATE // 20)
        high = pitch(sound, len(sound) - RATE // 20, len(sound))
        check(90 < low < 200 and 1800 < high < 2010, "the sweep rises from %.0f Hz to %.0f Hz" % (low, high))
        print("title burst: %s; sweep: %s; sweep from %.0f Hz to %.0f Hz; closed in %.3f s" %
              (describe(title), describe(sweep), low, high, seconds))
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
    game_over = replay.end("keys y space *\n")
    farewell = replay.end("keys y space * x\n")
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, title_screens(replay), "the colour question")
        game.keys("y", "space", "asterisk")
        # The game just ended is the hall of fame's first: told over the picture's top row for a
        # few seconds, and then the game-over screen is the runner's again.
        wait_for("the hall of fame's notice over the game-over screen",
                 lambda: notice_over(game.capture(), game_over), 10, 0.05)
        wait_for_screen(game, COLOUR, game_over, "the game-over screen once the notice is gone", 15)
        game.keys("x")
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
        # The question shows as the burst's last tone starts: Ctrl+C once the device has played it.
        second = game.wait_log("the second title's tones", lambda e: title_of(e, 1))
        game.wait_played(second, "the second title's last tone played")
        game.interrupt()
        status, _ = game.wait_end(5)
        check(status == 0, "exit status %d after Ctrl+C" % status)
        # The keys reached the question while the first title's last tone still sounded, so the
        # sweep may follow it without a gap: the program's own schedule tells them apart. The
        # game-over tone was cut short by the restart, since Return was already waiting.
        entries, samples = game.log(), game.sound()
        offset = capture_offset(samples, entries)
        check(any(e.kind == "stop" for e in entries), "the restart did not silence the speaker")
        first = title_of(entries, 0)
        check_sound_time(check_heard(samples, offset, first, "the first title"), TITLE_BURST, first, "the first title")
        check_sound_time(check_heard(samples, offset, second, "the second title"), TITLE_BURST, second,
                         "the second title")
        print("first title: %s; second title: %s" % (describe(first), describe(second)))
    finally:
        game.stop()


def case_type_ahead(args, display, work):
    # Keys typed while the title plays wait in a buffer of 15, as on the PC; the rest are lost.
    # Each waiting "x" is answered at the question with a beep.
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work)
    try:
        # Typed as soon as the title's tones begin: 0.6 s of typing inside its 2.7 s.
        game.wait_log("the title's tones", lambda e: tones_of(e)[:1] or None)
        game.keys(*["x"] * 20)
        wait_for_screen(game, COLOUR, question, "the colour question")
        # Every key read: the question waits for the next.
        game.wait_log("the question waiting", lambda e: any(x.kind == "await" for x in e), 30)
        beeps = tones_of(game.log())[100:]
        game.wait_played(beeps, "the beeps played", 30)
        game.close_window()
        game.wait_end(5)
        entries, samples = game.log(), game.sound()
        keys = [e for e in entries if e.kind == "key"]
        title_end = title_of(entries, 0)[-1].end
        check(all(e.number(2) < title_end for e in keys), "the keys were not all typed while the title played")
        kept = [e for e in keys if e.fields[1] == "press"]
        check(len(keys) == 20 and len(kept) == 15, "of %d keys typed %d were kept, not 15 of 20" % (len(keys), len(kept)))
        check(len(beeps) == 15 and all(b.frequency == 800 for b in beeps),
              "expected 15 beeps of 800 Hz after the title, the program queued %s" % describe(beeps))
        offset = capture_offset(samples, entries)
        title = title_of(entries, 0)
        # The beeps follow the title's tones at once, each after the one before.
        heard = check_heard(samples, offset, title + beeps, "the title and the beeps")
        check_sound_time(heard, samples_at(100 * 16 + 15 * 128), title + beeps, "the title burst and 15 beeps")
        sound = sound_of(samples, offset, beeps)
        measured = pitch(sound, 0, len(sound))
        check(790 < measured < 810, "the beeps sound at %.0f Hz" % measured)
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
        game.keys("q")  # a key of the game's own: one beep
        game.wait_log("the q typed", lambda e: any(x.kind == "key" for x in e))
        beep = game.wait_log("its beep", lambda e: tones_of(e)[100:] or None)
        game.wait_played(beep, "the beep played")
        game.close_window()
        game.wait_end(5)
        entries, samples = game.log(), game.sound()
        keys = [e.fields[0] for e in entries if e.kind == "key"]
        check(keys == ["71"], "the game was typed %s, not the q alone" % keys)
        beeps = tones_of(entries)[100:]
        check(len(beeps) == 1, "expected one beep, the program queued %s" % describe(beeps))
        heard = check_heard(samples, capture_offset(samples, entries), beeps, "the one beep")
        check_sound_time(heard, BEEP, beeps, "the one beep")
    finally:
        game.stop()


def debris_of(tones):
    """The explosion's debris tones: 40 to 240 Hz, a tenth of a tick or j/100 of one. The thrust
    tune's notes lie in the same range, but each is followed by its rest of 1/32 tick."""
    def tune_note(i):
        return i + 1 < len(tones) and tones[i + 1].frequency == 0 and \
            tones[i + 1].end - tones[i + 1].scheduled <= samples_at(1) + 1
    return [t for i, t in enumerate(tones) if 40 <= t.frequency <= 240 and not tune_note(i)]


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
                # The pause reads keys until one comes: it waits.
                game.wait_log("the pause waiting for a key",
                              lambda e: any(x.kind == "key" and x.fields[0] == "61" for x in e) and e[-1].kind == "await")
            elif state == "explosion":
                frames = replay.frames("keys y space\n", 600)
                game.keys("y", "space")
                wait_for_frame(game, COLOUR, frames, "the play-field")
                # Sinking at full rate, the ship reaches the ground in eight frames; the
                # explosion and fuel sweep then take two seconds.
                game.keys(*["2"] * 6)
                # The crash: its debris tones (40 to 240 Hz) are queued while it plays.
                debris = game.wait_log(
                    "the explosion's debris tones",
                    lambda e: debris_of(tones_of(e)[100 + 191:])[4:] or None)
                # Closed once the device is playing them.
                offset = capture_offset(game.sound(), game.log())
                wait_for("the debris sounding", lambda: game.sound_samples() > debris[0].begin + offset + 480, 10, 0.01)
            game.close_window()
        status, seconds = game.wait_end(5)
        check(status == 0, "exit status %d when ended during the %s" % (status, state))
        check(seconds < 1.0, "the game took %.2f s to end during the %s" % (seconds, state))
        if state == "explosion":
            # The debris tones were still sounding when the window closed: the last tone the
            # device had begun is one of them, and the capture sounds in it.
            entries, samples = game.log(), game.sound()
            offset = capture_offset(samples, entries)
            played = len(samples) - offset
            begun = [t for t in tones_of(entries) if t.audible() and t.begin < played]
            check(begun[-1] in debris_of(begun) and played - begun[-1].end < RATE // 10,
                  "the last sound when the window closed was %d Hz at timeline %d, not the explosion's" %
                  (begun[-1].frequency, begun[-1].begin))
            check_heard(samples, offset, [t for t in begun if t.end + EDGE <= played][-20:], "the debris")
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


def own_settings(text):
    """The settings file less the program's own descriptions of the settings."""
    return b"".join(line for line in text.splitlines(keepends=True)
                    if not (line.startswith(b"# quorevan settings") or re.match(rb"# [a-zA-Z.-]+ \(default", line)))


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
    check(own_settings(read_file(path)) == b"# the player's own note\npad.play.x = space\nvolume = 40\n"
          b"scaling = pixel\nwindow = 700x500\n", "the settings file after the first run: %r" % read_file(path))
    # Written with every setting described with its default, none of them pinned by a line.
    for key in [b"window", b"fullscreen", b"scaling", b"volume", b"speaker", b"mute", b"pause-on-focus-loss"]:
        check(b"\n# " + key + b" (default" in read_file(path), "%r is not described: %r" % (key, read_file(path)))
    check(b"\nspeaker =" not in read_file(path), "a default was written as a setting: %r" % read_file(path))

    # Second run: the remembered size; the command line's scaling and volume win but are not
    # kept; Alt+Enter is kept at once.
    game = Game(args.game, display, work, ["--scaling", "sharp", "--volume", "100"], config=config, scale=None,
                volume=None)
    try:
        check(game.size() == (700, 500), "the second run opened %dx%d, not the remembered 700x500" % game.size())
        wait_for_screen(game, COLOUR, question, "the question, scaled as the command line says", scaling="sharp")
        game.keys("alt+Return")
        wait_for("fullscreen in the settings", lambda: b"fullscreen = yes\n" in read_file(path), 10)
        # Out of fullscreen again (no window manager here): the window has its own size and
        # picture back, and no fullscreen size is kept as the player's.
        game.keys("F11")
        wait_for("fullscreen off in the settings", lambda: b"fullscreen = no\n" in read_file(path), 10)
        wait_for("the window's own size again", lambda: game.size() == (700, 500), 10)
        wait_for_screen(game, COLOUR, question, "the question in the window again", scaling="sharp")
        time.sleep(0.8)  # past the rest a resize is kept after
        check(b"window = 700x500\n" in read_file(path), "the window size kept: %r" % read_file(path))
        game.keys("alt+Return")
        wait_for("fullscreen again in the settings", lambda: b"fullscreen = yes\n" in read_file(path), 10)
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
    nothing at all); the tone that wakes it still comes whole, at its length, where the
    program put it on the timeline."""
    replay = Replay(args.replay, work)
    question = title_screens(replay)
    game = Game(args.game, display, work)
    try:
        wait_for_screen(game, COLOUR, question, "the colour question")
        rested = game.wait_log("the audio device resting", lambda e: [x for x in e if x.kind == "rest"] or None, 20)
        # Closed, it is handed nothing more. What it wrote before it closed (which was before the
        # rest was logged) may still be in the pipe: that counts as before.
        game.tap.drain()
        before = len(game.captured())
        time.sleep(1.0)
        check(len(game.captured()) == before, "the resting device was handed %d samples" %
              (len(game.captured()) - before))
        game.keys("q")
        beep = game.wait_log("the beep", lambda e: tones_of(e)[100:] or None, 10)
        game.wait_played(beep, "the beep played")
        game.close_window()
        game.wait_end(5)
        entries, samples = game.log(), game.sound()
        wakes = [x for x in entries if x.kind == "wake"]
        check(len(wakes) == 1 and rested[0].at < wakes[0].at, "expected one rest and one wake, the log has %s" %
              [(x.kind, x.fields) for x in entries if x.kind in ("rest", "wake")])
        beeps = tones_of(entries)[100:]
        check(len(beeps) == 1 and beeps[0].begin >= wakes[0].number(0),
              "expected one beep after the wake, the program queued %s" % describe(beeps))
        offset = capture_offset(samples, entries)
        title = title_of(entries, 0)
        check_sound_time(check_heard(samples, offset, title, "the title burst"), TITLE_BURST, title, "the title burst")
        heard = check_heard(samples, offset, beeps, "the beep after the rest")
        check_sound_time(heard, BEEP, beeps, "the beep after the rest")
        print("rested at timeline %d, woke at %d: %s" % (rested[0].number(0), wakes[0].number(0), describe(beeps)))
    finally:
        game.stop()


def case_no_display(args, work):
    # Without a display SDL would fall back to a driver that shows nothing and play on unseen.
    base = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        base.pop(name, None)
    base["SDL_AUDIODRIVER"] = "disk"
    base["SDL_DISKAUDIOFILE"] = os.devnull
    with_leak_suppressions(base)
    # The line names the display tried; SDL's own words only for the driver the player named.
    cases = [("no DISPLAY", {}, "quorevan: cannot open a window: no display (DISPLAY is not set)"),
             ("no DISPLAY, x11 asked for", {"SDL_VIDEODRIVER": "x11"}, None),
             ("a DISPLAY with no server", {"DISPLAY": ":97"},
              "quorevan: cannot open the display ':97' (no X server answers there)"),
             ("a DISPLAY that is no name", {"DISPLAY": "nowhere"},
              "quorevan: cannot open the display 'nowhere' (no X server answers there)"),
             ("a Wayland display with no compositor", {"WAYLAND_DISPLAY": "wayland-97"},
              "quorevan: cannot open the display 'wayland-97' (no Wayland compositor answers there)")]
    for what, extra, expected in cases:
        started = time.monotonic()
        try:
            result = subprocess.run([args.game], env={**base, **extra}, capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the game was still running 20 s later" % what)
        lines = result.stderr.decode(errors="replace").splitlines()
        check(result.returncode == 1, "%s: exit status %d, not 1" % (what, result.returncode))
        check(len(lines) == 1 and (lines[0] == expected if expected else lines[0].startswith("quorevan: cannot open")),
              "%s: expected one line of error (%r), got %r" % (what, expected, lines))
        print("%s: %r in %.3f s" % (what, lines[0], time.monotonic() - started))
    # Asked for by name, the invisible driver is the player's choice: the game runs on it.
    log = os.path.join(work, "offscreen.log")
    process = subprocess.Popen([args.game, "--mute"], env={**base, "SDL_VIDEODRIVER": "offscreen",
                                                           "QUOREVAN_TEST_LOG": log},
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        def at_question():
            check(process.poll() is None, "the offscreen driver asked for by name: exit status %s" % process.returncode)
            return os.path.exists(log) and "await" in open(log).read()
        wait_for("the colour question on the offscreen driver", at_question, 30)
    finally:
        process.kill()
        process.communicate()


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


def case_closed_stderr(args, display, work):
    # With standard error closed, the line about the missing sound must not go into whatever
    # the program opened next (the X connection): the window still closes and the game ends.
    game = Game(args.game, display, work, audio="no-such-driver", close_stderr=True)
    try:
        game.wait_log("the colour question", lambda e: any(x.kind == "await" for x in e))
        game.close_window()
        status, seconds = game.wait_end(10)
        check(status == 0, "exit status %d after closing the window" % status)
        print("ended in %.3f s" % seconds)
    finally:
        game.stop()


def case_window_destroyed(args, display, work):
    # Destroyed from outside while the title's tones play (the audio thread busy): the same end
    # as a closed window, with nothing on standard error, under the sanitizers too.
    game = Game(args.game, display, work)
    try:
        game.wait_log("the title's tones", lambda e: len(tones_of(e)) > 20)
        xdotool(display, "windowclose", game.window)
        status, seconds = game.wait_end(10)
        check(status == 0, "exit status %d after the window was destroyed" % status)
        check(game.errors() == "", "said %r" % game.errors())
        print("ended in %.3f s" % seconds)
    finally:
        game.stop()


def case_display_lost(args, display, work, xvfb):
    # The X server dies while the title's tones play: one line and status 1, never a hang or a
    # report of memory freed under the audio thread.
    game = Game(args.game, display, work)
    try:
        game.wait_log("the title's tones", lambda e: len(tones_of(e)) > 20)
        xvfb.process.kill()
        status, seconds = game.wait_end(10)
        lines = game.errors().splitlines()
        check(status == 1, "exit status %d after the display was lost" % status)
        check(len(lines) == 1 and lines[0].startswith("quorevan: lost"), "expected one line, got %r" % lines)
        print("%r, status 1, in %.3f s" % (lines[0], seconds))
    finally:
        game.stop()


def start_playing(game):
    """Answers the question and starts a game; returns once the first frames have run."""
    game.wait_log("the colour question", lambda e: any(x.kind == "await" for x in e), 30)
    game.keys("y", "space")
    return game.wait_log("play frames", lambda e: [x for x in e if x.kind == "frame"][3:] or None, 30)


def case_held_key(args, display, work):
    # A key held for 3 s repeats at the PC's pace (10.9 a second after half a second), which
    # the frames read as fast as it comes: the next key acts at once, not after a backlog.
    game = Game(args.game, display, work)
    try:
        start_playing(game)
        # Slower at a standstill does nothing: the held key moves nothing and sounds nothing.
        xdotool(display, "keydown", "Left")
        time.sleep(3.0)
        xdotool(display, "keyup", "Left")
        game.keys("Up")
        up = game.wait_log("the Up key typed", lambda e: [x for x in e if x.kind == "key" and x.fields[0] == "0048"])
        thrust = game.wait_log("its thrust tune", lambda e: [t for t in tones_of(e[up[0].at:])
                                                             if t.frequency > 0][:1] or None)
        entries = game.log()
        left = [x for x in entries if x.kind == "key" and x.fields[0] == "004b"]
        presses = [x for x in left if x.fields[1] == "press"]
        repeats = [x for x in left if x.fields[1] == "repeat"]
        check(len(presses) == 1, "the held key was typed as %d presses" % len(presses))
        # By the key repeat's own time base (microseconds): repeat n falls due 0.5 s + n / 10.9 s
        # after the press and is typed at the first look after that, so each comes no sooner,
        # and none before the next key can outnumber the time to it.
        pressed = presses[0].number(3)
        held = (up[0].number(3) - pressed) / 1e6
        for n, r in enumerate(repeats):
            due = 500000 + n * 10000000 // 109
            check(r.number(3) - pressed >= due, "repeat %d came %d us after the press, before its time %d us" %
                  (n, r.number(3) - pressed, due))
        most = 1 + int((held - 0.5) * 10.9)
        check(10 <= len(repeats) <= most, "%d repeats in %.2f s of holding (the PC's rate allows %d)" %
              (len(repeats), held, most))
        first = (repeats[0].number(3) - pressed) / 1e6
        lost = [x for x in left if x.fields[1].endswith("lost")]
        check(not lost, "%d repeats were lost to a full type-ahead buffer" % len(lost))
        # The thrust tune starts at the frame that read the key, by the program's own clock.
        late = (thrust[0].begin - up[0].number(2)) / RATE
        check(late <= 0.25, "the Up key's thrust tune began %.3f s after the key" % late)
        print("held %.2f s: %d repeats, the first after %.3f s; the next key's thrust %.3f s after it" %
              (held, len(repeats), first, late))
    finally:
        game.stop()


def frames_of(entries):
    return [x for x in entries if x.kind == "frame"]


def check_suspended(game, hide, show, what):
    """Suspends the run with `hide`, holds it for 1.5 s, resumes it with `show`: no frame runs
    and the sound clock stands meanwhile, and the run goes on from the frame it stood at."""
    since = len(game.log())
    hide()
    suspended = game.wait_log("the run suspended", lambda e: [x for x in e[since:] if x.kind == "suspend"] or None)
    check(xdotool(game.display, "search", "--name", "^QUOREVAN \\(suspended\\)$") == [game.window],
          "%s: the window title does not say it is suspended" % what)
    time.sleep(1.5)
    stood = frames_of(game.log())
    show()
    resumed = game.wait_log("the run resumed", lambda e: [x for x in e[since:] if x.kind == "resume"] or None)
    game.wait_log("frames again", lambda e: len(frames_of(e)) > len(stood) + 3)
    entries = game.log()
    at = suspended[0].at
    during = entries[at:resumed[0].at]
    check(not frames_of(during), "%s: %d frames ran while suspended" % (what, len(frames_of(during))))
    check([x.at for x in frames_of(game.log()[:at])] == [x.at for x in stood],
          "%s: frames ran after the suspension began" % what)
    stood_clock = resumed[0].number(0) - suspended[0].number(0)
    check(stood_clock < RATE // 10, "%s: the sound clock ran on %d samples while suspended" % (what, stood_clock))
    after = frames_of(entries[resumed[0].at:])
    check(after[0].number(0) == stood[-1].number(0) + 1 and after[0].number(1) - stood[-1].number(1) <= 1,
          "%s: the run went on at frame %d, sector %d, not from frame %d, sector %d" %
          (what, after[0].number(0), after[0].number(1), stood[-1].number(0), stood[-1].number(1)))
    print("%s: suspended at frame %d, sector %d; the clock moved %d samples in 1.5 s" %
          (what, stood[-1].number(0), stood[-1].number(1), stood_clock))


def case_suspend(args, display, work):
    # A window manager minimises a window by unmapping it; bare Xvfb has none, so the test does.
    game = Game(args.game, display, work)
    try:
        start_playing(game)
        # Under way, so the sector count would move if the frames ran.
        game.keys(*["6"] * 6)
        game.wait_log("a sector passed", lambda e: [x for x in frames_of(e) if x.number(1) > 0] or None, 30)

        def show():
            xdotool(display, "windowmap", "--sync", game.window)
            xdotool(display, "windowfocus", "--sync", game.window)
        check_suspended(game, lambda: xdotool(display, "windowunmap", "--sync", game.window), show, "hidden")
        root = xdotool(display, "search", "--maxdepth", "0", "--name", "")
        check_suspended(game, lambda: xdotool(display, "windowfocus", root[0] if root else "0"),
                        lambda: xdotool(display, "windowfocus", "--sync", game.window), "focus lost")
    finally:
        game.stop()


def case_focus_loss_plays_on(args, display, work):
    game = Game(args.game, display, work, ["--no-pause-on-focus-loss"])
    try:
        start_playing(game)
        root = xdotool(display, "search", "--maxdepth", "0", "--name", "")
        xdotool(display, "windowfocus", root[0] if root else "0")
        before = len(frames_of(game.log()))
        game.wait_log("frames without the focus", lambda e: len(frames_of(e)) > before + 20)
        check(not [x for x in game.log() if x.kind == "suspend"], "the run was suspended")
    finally:
        game.stop()


# The port's overlay: the picture dimmed to a third of its light, the menu's inks the palette's own.
DIMMED = [tuple((v + 1) // 3 for v in c) for c in COLOUR]


def case_menu(args, display, work):
    """Esc in play opens the port's menu: the run stands still (no frame, the sound clock
    stopped) under the dimmed picture; a volume step in it is heard at once, outside the game's
    sound, at the new level, and is in the settings file afterwards; Esc plays on from the frame
    it stood at. Pause, then Ctrl+Q quits with status 0, and the recording replays in the runner
    to the window's last picture."""
    config = os.path.join(work, "config")
    path = os.path.join(config, "quorevan", "settings")
    recording = os.path.join(work, "menu.txt")
    game = Game(args.game, display, work, ["--record", recording], config=config, volume=50)
    try:
        start_playing(game)
        game.keys(*["6"] * 6)
        game.wait_log("a sector passed", lambda e: [x for x in frames_of(e) if x.number(1) > 0] or None, 30)
        since = len(game.log())
        game.keys("Escape")
        suspended = game.wait_log("the menu", lambda e: [x for x in e[since:] if x.kind == "suspend"] or None)
        # Every pixel's centre is a dimmed colour or one of the menu's inks.
        def menu_shown():
            try:
                return screen_from_capture(game.capture(), DIMMED + COLOUR)
            except Failure:
                return None
        menu = wait_for("the menu over the dimmed picture", menu_shown, 10)
        # Black dimmed is black: only the inks in colour count.
        inked = sum(1 for p in menu if p > 4)
        check(0 < inked < len(menu) // 2, "the menu's inks cover %d pixels" % inked)
        stood = frames_of(game.log())
        time.sleep(1.0)
        # Down to the volume, Right a step: 55, heard as a short tone while the game stands.
        heard_from = len(game.captured())
        game.keys("Down", "Right")
        wait_for("the volume in the settings", lambda: b"\nvolume = 55\n" in read_file(path), 10)
        wait_for("the preview tone", lambda: len(game.captured()) > heard_from + RATE // 2, 10)
        preview = game.captured()[heard_from:]
        loud = [i for i, v in enumerate(preview) if abs(v) > 50]
        check(loud, "no preview tone was heard")
        heard = level(preview)
        expected = 6000 * 0.55 ** 2
        check(abs(heard / expected - 1) < 0.08, "the preview is %d high at volume 55, not about %d" % (heard, expected))
        crossings = pitch(preview, loud[0], loud[-1])
        check(crossings is not None, "the preview has no pitch")
        print("volume 55 heard at %d (expected about %d), %.0f Hz" % (heard, expected, crossings))
        check([x.at for x in frames_of(game.log())] == [x.at for x in stood], "frames ran while the menu was up")

        game.keys("Escape")
        resumed = game.wait_log("the run resumed", lambda e: [x for x in e[since:] if x.kind == "resume"] or None)
        game.wait_log("frames again", lambda e: len(frames_of(e)) > len(stood) + 10)
        entries = game.log()
        stood_clock = resumed[0].number(0) - suspended[0].number(0)
        check(stood_clock == 0, "the sound clock ran on %d samples while the menu was up" % stood_clock)
        during = entries[suspended[0].at:resumed[0].at]
        check(not [x for x in during if x.kind in ("frame", "tone")], "the game ran while the menu was up")
        after = frames_of(entries[resumed[0].at:])
        check(after[0].number(0) == stood[-1].number(0) + 1,
              "the run went on at frame %d, not after %d" % (after[0].number(0), stood[-1].number(0)))
        print("the menu stood at frame %d, sample %d; the run went on from frame %d at the same sample" %
              (stood[-1].number(0), suspended[0].number(0), after[0].number(0)))

        # Pause stands it still again; the picture under PAUSED is the one the run ends on.
        since = len(game.log())
        game.keys("Pause")
        game.wait_log("the pause", lambda e: [x for x in e[since:] if x.kind == "suspend"] or None)
        time.sleep(0.5)
        last = bytes(0 if p == 4 else p for p in screen_from_capture(game.capture(), DIMMED + COLOUR))
        game.keys("ctrl+q")
        status, _ = game.wait_end(10)
        check(status == 0, "Ctrl+Q ended the game with status %d: %s" % (status, game.errors()))
    finally:
        game.stop()
    text = open(recording).read()
    end = text.splitlines()[-1]
    check(end.startswith("end "), "the recording ends %r" % text[-80:])
    replay = Replay(args.replay, work)
    pictures = replay.run(text, ["end"])
    runner = pictures["end"]
    # Outside the PAUSED panel (text rows 10 to 15, columns 11 to 30) the window showed the
    # runner's last picture, dimmed.
    differ = [(i % SCREEN_W, i // SCREEN_W) for i in range(SCREEN_W * SCREEN_H)
              if not (80 <= i % SCREEN_W < 256 and 72 <= i // SCREEN_W < 136) and last[i] != runner[i]]
    check(not differ, "the window's last picture is not the runner's end: %d pixels differ, first %r" %
          (len(differ), differ[:3]))
    check(b"\nvolume = 55\n" in read_file(path), "the volume is not kept: %r" % read_file(path))


DISPLAY_CASES = {
    "title": case_title_sound,
    "title-mute": case_title_mute,
    "unmute": case_unmute,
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
    "title-no-sound-device": case_title_no_sound_device,
    "closed-stderr": case_closed_stderr,
    "window-destroyed": case_window_destroyed,
    "held-key": case_held_key,
    "suspend": case_suspend,
    "focus-loss-plays-on": case_focus_loss_plays_on,
    "scaling-sharp": lambda a, d, w: case_scaling(a, d, w, "sharp"),
    "scaling-pixel": lambda a, d, w: case_scaling(a, d, w, "pixel"),
    "scaling-square": lambda a, d, w: case_scaling(a, d, w, "square"),
    "settings": case_settings,
    "settings-damaged": case_settings_damaged,
    "sound-rest": case_sound_rest,
    "menu": case_menu,
}
# Cases that need the X server itself.
XVFB_CASES = {"display-lost": case_display_lost}
# Cases whose windows grow past the usual virtual screen.
SCREEN_SIZES = {"scaling-sharp": (2560, 1600), "scaling-pixel": (2560, 1600), "scaling-square": (2560, 1600)}
PLAIN_CASES = {"no-display": case_no_display, "options": case_options}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("case", choices=sorted(list(DISPLAY_CASES) + list(XVFB_CASES) + list(PLAIN_CASES)))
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
            if args.case in XVFB_CASES:
                XVFB_CASES[args.case](args, xvfb.display, work, xvfb)
            else:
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
