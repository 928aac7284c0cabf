#!/usr/bin/env python3
"""End-to-end runs of recording, watching and screenshots under Xvfb.

A session typed with random keys at random moments is recorded by the real build/quorevan,
replayed by the headless runner, and watched again with --play: the window's last picture,
the runner's end snapshot, the picture --play ends on and the F12 screenshot must all be the
same picture. One case a run:

    record_e2e.py --game BIN --replay BIN CASE

Exit status 0 when the case holds, 1 when it does not, 77 when there is no Xvfb.
"""

import argparse
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402
from desktop_e2e import COLOUR, Failure, Replay, check, read_pgm, screen_from_capture, wait_for  # noqa: E402


class WindowGame(e2e.Game):
    """The game, found by its process: a watched script changes the window's title."""

    def find_window(self):
        if self.process.poll() is not None:
            raise Failure("the game ended before its window appeared: status %s, %s" %
                          (self.process.returncode, self.errors()))
        found = e2e.xdotool(self.display, "search", "--onlyvisible", "--pid", str(self.process.pid))
        return found[0] if found else None

    def title(self):
        return " ".join(e2e.xdotool(self.display, "getwindowname", self.window))


def png_screen(path):
    """The 320x200 colour numbers of a 1600x1200 screenshot, each pixel exactly 5 x 6."""
    result = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=60)
    check(result.returncode == 0, "convert could not read %s" % path)
    width, height, rgb = e2e.parse_ppm(result.stdout)
    check((width, height) == (1600, 1200), "the screenshot is %dx%d, not 1600x1200" % (width, height))
    index = {bytes(c): i for i, c in enumerate(COLOUR)}
    pixels = bytearray(e2e.SCREEN_W * e2e.SCREEN_H)
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            colour = row[x * 3:x * 3 + 3]
            check(colour in index, "screenshot pixel (%d, %d) is %s, no colour of the palette" % (x, y, colour.hex()))
            n = index[colour]
            at = (y // 6) * e2e.SCREEN_W + x // 5
            if y % 6 == 0 and x % 5 == 0:
                pixels[at] = n
            else:
                check(pixels[at] == n, "screenshot pixel (%d, %d) breaks its 5 x 6 block" % (x, y))
    return bytes(pixels)


def runner_end(args, work, script_path):
    end = os.path.join(work, "end.pgm")
    result = subprocess.run([args.replay, "--snap", "end:" + end, script_path], capture_output=True, timeout=120)
    check(result.returncode == 0, "the runner refused the recording: %s" % result.stderr.decode(errors="replace"))
    return read_pgm(end), result.stderr.decode(errors="replace").strip()


def beeps_after_titles(tone_log):
    """For each title in the runner's tone log (100 tones of half a tick), the beeps of 800 Hz
    that follow it at once: the keys its colour question turned down."""
    lines = tone_log.split("\n")
    found = []
    i = 0
    while i + 100 <= len(lines):
        if all(line.endswith(" 16") for line in lines[i:i + 100]):
            n = 0
            while i + 100 + n < len(lines) and lines[i + 100 + n] == "800 128":
                n += 1
            found.append(n)
            i += 100 + n
        else:
            i += 1
    return found


def title_with_beeps(entries, start, beeps):
    """The window's tones of the title after its start number `start` and the `beeps` tones
    queued after it, or None while they are not all queued."""
    ends = e2e.builds(entries)
    if len(ends) <= start:
        return None
    tones = e2e.tones_of(entries[ends[start] + 1:])
    return tones[:100 + beeps] if len(tones) >= 100 + beeps else None


def check_sound(args, work, game, recording, seed):
    """The window sounded the runner's tone log: each title burst with the beeps the log has
    after it, to the sample by the window's own schedule, and as many starts of the program."""
    log = subprocess.run([args.replay, "--sound", "-", recording], capture_output=True, timeout=120).stdout.decode()
    beeps = beeps_after_titles(log)
    check(len(beeps) == 2, "seed %d: the runner's tone log has %d titles" % (seed, len(beeps)))
    # Keys typed ahead during the first title were turned down; the second title's "q" was.
    check(beeps[0] >= 1 and beeps[1] == 1, "seed %d: beeps after the titles: %s" % (seed, beeps))
    entries, samples = game.log(), game.sound()
    starts = len(e2e.builds(entries))
    check(starts == 2, "seed %d: the window started its title %d times" % (seed, starts))
    offset = e2e.capture_offset(samples, entries)
    for start, what in enumerate(["first", "second"]):
        schedule = title_with_beeps(entries, start, beeps[start])
        check(schedule is not None, "seed %d: the %s title's tones and beeps were not all queued" % (seed, what))
        check(all(t.frequency == 800 for t in schedule[100:]), "seed %d: after the %s title: %s" %
              (seed, what, [t.frequency for t in schedule[100:]]))
        what = "seed %d: the %s title and its %d beeps" % (seed, what, beeps[start])
        heard = e2e.check_heard(samples, offset, schedule, what)
        e2e.check_sound_time(heard, e2e.samples_at(100 * 16 + 128 * beeps[start]), schedule, what)


def type_session(game, rng, recording):
    """Random keys at random moments: type-ahead during the title tones, play with a pause,
    the end of a game, Return typed ahead of the game-over screen, the title again. (A hit
    holds the game in its tones while keys come: some may be lost to the full buffer.)"""
    time.sleep(rng.uniform(0.3, 1.2))
    game.keys(*[rng.choice(["q", "5", "x"]) for _ in range(rng.randint(1, 4))], "y")
    time.sleep(3.5)
    game.keys("space")
    time.sleep(1.5)
    play_keys = ["Right", "Left", "Up", "Down", "space", "6", "4", "8", "2", "space"]
    for i in range(rng.randint(25, 45)):
        time.sleep(rng.uniform(0.02, 0.35))
        game.keys(rng.choice(play_keys))
        if i == 12:
            game.keys("a")
            time.sleep(rng.uniform(0.3, 0.9))
            game.keys(rng.choice(["6", "q"]))
    # Once the buffer has room again, the end of the game, typed ahead of what follows.
    time.sleep(3)
    game.keys("asterisk", "Return")
    wait_for("the end of the game", lambda: open(recording).read().endswith(" return"), 30)
    game.keys("q")


def case_record(args, display, work):
    rng = random.Random(int(os.environ.get("QUOREVAN_E2E_SEED", time.time_ns() % 100000)))
    seed = rng.randint(0, 10 ** 6)
    rng.seed(seed)
    recording = os.path.join(work, "session.txt")
    shots = os.path.join(work, "shots")
    os.mkdir(shots)
    replay = Replay(args.replay, work)
    question = e2e.title_screens(replay)
    game = WindowGame(args.game, display, work, ["--record", recording, "--shots", shots])
    try:
        wait_for("the title", lambda: e2e.title_playing(screen_from_capture(game.capture(), COLOUR), question), 30)
        type_session(game, rng, recording)
        # The session ends at the colour question of the second title, once it has read the "q"
        # typed last (the file has each key as soon as the game reads it).
        wait_for("the last key in the recording", lambda: open(recording).read().endswith(" q"), 30)
        end, closing = runner_end(args, work, recording)
        check(closing.endswith("ended by script"), "seed %d: the runner says %r" % (seed, closing))
        e2e.wait_for_screen(game, COLOUR, end, "seed %d: the window at the runner's end picture" % seed, 30)
        time.sleep(0.5)
        last = screen_from_capture(game.capture(), COLOUR)
        check(last == end, "seed %d: the window's last picture differs from the runner's in rows %s" %
              (seed, e2e.differing_rows(last, end)[:12]))
        game.keys("F12")
        saved = wait_for("the screenshot", lambda: os.listdir(shots), 10)
        check(len(saved) == 1 and saved[0].startswith("quorevan-") and saved[0].endswith(".png"),
              "screenshots: %s" % saved)
        # Told over the picture's top row for a few seconds, which then shows
        # the runner's end picture again; the title stays the game's.
        wait_for("the notice over the picture", lambda: e2e.notice_over(game.capture(), end), 5)
        e2e.wait_for_screen(game, COLOUR, end, "the end picture again once the notice is gone", 10)
        check(game.title() == "QUOREVAN", "the title after a screenshot: %r" % game.title())
        check(png_screen(os.path.join(shots, saved[0])) == end, "the screenshot is not the runner's end picture")
        # Closed once the second title's beep has played.
        second = game.wait_log("the second title's beep", lambda e: title_with_beeps(e, 1, 1))
        game.wait_played(second, "the second title's beep played")
        game.close_window()
        status, _ = game.wait_end(5)
        check(status == 0, "exit status %d after closing" % status)
        check_sound(args, work, game, recording, seed)
        text = open(recording).read()
        check(text.startswith("# recorded by quorevan "), "the recording's heading: %r" % text[:80])
        check("\nat " in text, "seed %d: no key of play in the recording: %r" % (seed, text))
        # The file is complete as the window closes; a second replay agrees with the first.
        again, _ = runner_end(args, work, recording)
        check(again == end, "the recording replays differently once closed")

        # Watched, the recording ends on the same picture; the title says what is watched.
        watcher = WindowGame(args.game, display, work, ["--play", recording, "--mute"])
        try:
            wait_for("the title line while watching", lambda: "watching: frame" in watcher.title(), 30)
            e2e.wait_for_screen(watcher, COLOUR, end, "seed %d: --play ending on the runner's end picture" % seed, 90)
            wait_for("the title after the script is spent", lambda: watcher.title() == "QUOREVAN", 10)
            watcher.close_window()
            status, _ = watcher.wait_end(5)
            check(status == 0, "--play: exit status %d after closing" % status)
        finally:
            watcher.stop()
    finally:
        game.stop()


def watched_frame(game):
    title = game.title()
    check("watching: frame " in title, "the title is %r" % title)
    return int(title.split("watching: frame ")[1].split(",")[0])


def case_watch_keys(args, display, work):
    # While watching, the keys are the viewer's: none reaches the game. Return takes over:
    # the recording made meanwhile holds the script's keys up to there and then the player's.
    script = os.path.join(work, "demo.txt")
    with open(script, "w") as f:
        f.write("keys y space\n" + "".join("at %d 6\nat %d 4\n" % (f0, f0 + 30) for f0 in range(2, 4000, 60)))
    recording = os.path.join(work, "taken.txt")
    game = WindowGame(args.game, display, work, ["--play", script, "--record", recording, "--mute"])
    try:
        wait_for("watching", lambda: "watching: frame" in game.title(), 30)
        game.keys("y", "n", "asterisk", "a", "x")  # the viewer's: none of them reaches the game
        game.keys("space")
        held = wait_for("the hold", lambda: "held" in game.title() and game.title(), 5)
        time.sleep(0.5)
        check(game.title() == held, "the frame moved while held: %r, then %r" % (held, game.title()))
        game.keys("space")
        # Right held: eight frames to one and silent; left: ten seconds (200 frames) back.
        start = watched_frame(game)
        e2e.xdotool(game.display, "keydown", "Right")
        wait_for("fast play", lambda: "x8" in game.title(), 5)
        time.sleep(2.0)
        e2e.xdotool(game.display, "keyup", "Right")
        wait_for("fast play's end", lambda: "x8" not in game.title(), 5)
        fast = watched_frame(game)
        check(fast - start > 8 * 20, "2 s of fast play went from frame %d to %d only" % (start, fast))
        game.keys("Left")
        back = wait_for("the wind-back", lambda: watched_frame(game) < fast and watched_frame(game), 5)
        check(fast - 200 <= back < fast - 150, "10 s back from frame %d went to %d" % (fast, back))
        game.keys("Return")
        wait_for("the player's keyboard", lambda: game.title() == "QUOREVAN", 5)
        game.keys("asterisk")
        time.sleep(1.0)
        game.close_window()
        game.wait_end(5)
        text = open(recording).read()
        lines = [line for line in text.splitlines() if line and not line.startswith("#")]
        check(lines[0] == "keys y space", "the recording starts %r" % lines[:2])
        check(not any(k in text for k in (" n", " x", " a\n")), "a viewer's key reached the game: %r" % text)
        check(lines[-1].endswith(" *"), "the player's * after Return is not the last key: %r" % lines[-3:])
        result = subprocess.run([args.replay, recording], capture_output=True, timeout=60)
        check(result.returncode == 0, "the runner refused it: %s" % result.stderr.decode(errors="replace"))
    finally:
        game.stop()


def ended_in_play(args, display, work, xvfb, how):
    # However the session ends in play, the recording holds every key read and its last frame;
    # the terminal closing (SIGHUP) ends it as SIGTERM does, a window size not yet kept included.
    recording = os.path.join(work, "ended.txt")
    config = os.path.join(work, "config")
    game = WindowGame(args.game, display, work, ["--record", recording, "--mute"], config=config)
    try:
        game.keys("y")
        time.sleep(3.5)
        game.keys("space")
        time.sleep(1.5)
        for key in ["6", "8", "space", "2", "6", "space"]:
            game.keys(key)
            time.sleep(0.2)
        wait_for("the keys of play in the recording", lambda: open(recording).read().endswith(" space"), 10)
        if how == "sigterm":
            game.process.terminate()
        elif how == "sighup":
            game.resize(700, 500)
            wait_for("the resized window", lambda: game.size() == (700, 500), 10)
            game.process.send_signal(signal.SIGHUP)
        else:
            xvfb.close()
        status, _ = game.wait_end(10)
        if how == "sighup":
            settings = os.path.join(config, "quorevan", "settings")
            kept = open(settings).read() if os.path.exists(settings) else ""
            check("window = 700x500\n" in kept, "sighup: the window's size was not kept: %r" % kept)
        text = open(recording).read()
        last = text.splitlines()[-1]
        check(last.startswith("end "), "%s: the recording ends %r (status %d)" % (how, text[-80:], status))
        result = subprocess.run([args.replay, recording], capture_output=True, timeout=60)
        said = result.stderr.decode(errors="replace").strip()
        check(result.returncode == 0 and said == "frames %s, games 1, ended by frames" % last.split()[1],
              "%s: the runner says %r" % (how, said))
    finally:
        game.stop()


def ended_before_play(args, display, work, xvfb):
    # Every signal that asks the game to end ends it as SIGTERM does. Stopped while the images
    # are built, before play frame 1 and outside a wait, the recording ends with `end 0` and
    # replays no game of its own; stopped at the colour question (a machine slower than the
    # signal), it ends with no end line. Each signal is tried until it came in the build.
    for name in ["SIGTERM", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGQUIT", "SIGVTALRM"]:
        in_build = False
        for attempt in range(5):
            recording = os.path.join(work, "before-%s-%d.txt" % (name, attempt))
            game = WindowGame(args.game, display, work, ["--record", recording, "--mute"])
            try:
                wait_for("the recording's heading", lambda: "# replay: " in open(recording).read(), 10)
                game.process.send_signal(getattr(signal, name))
                status, _ = game.wait_end(10)
                text = open(recording).read()
                awaited = any(line.startswith("await") for line in open(game.log_file).read().splitlines())
                ending = "FILE\n" if awaited else "FILE\nend 0\n"
                check(text.endswith(ending), "%s: the recording ends %r (status %s, %s)" %
                      (name, text[-80:], status, "at the question" if awaited else "in the image build"))
                result = subprocess.run([args.replay, "--verify", recording], capture_output=True, timeout=60)
                check(result.returncode == 0 and result.stdout == b"",
                      "%s: --verify says %r, %r" % (name, result.stdout[:200], result.stderr[:200]))
            finally:
                game.stop()
            if not awaited:
                in_build = True
                break
        check(in_build, "%s never came while the images were built" % name)


def case_full_disk(args, display, work):
    # A recording that cannot be written on (a full disk; here the file size limit) keeps whole
    # lines only and stops; the game plays on, and says so in the window's title and once on
    # standard error.
    recording = os.path.join(work, "full.txt")
    limit = 400
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, hard))
    try:
        game = WindowGame(args.game, display, work, ["--record", recording, "--mute"])
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
    try:
        game.keys("y")
        time.sleep(3.5)
        game.keys("space")
        time.sleep(1.5)
        for _ in range(80):
            if "recording stopped" in game.title():
                break
            game.keys(random.choice(["6", "4", "8", "2"]))
            time.sleep(0.1)
        wait_for("the title saying the recording stopped", lambda: "recording stopped" in game.title(), 10)
        time.sleep(1.0)
        check(game.process.poll() is None, "the game ended when the recording failed: %s" % game.errors())
        game.keys("asterisk")
        time.sleep(0.5)
        game.close_window()
        status, _ = game.wait_end(10)
        check(status == 1, "exit status %d after a failed recording" % status)
        # The game ended by * goes to the hall of fame, which the same size limit stops too.
        lines = [line for line in game.messages() if "hall of fame" not in line]
        check(len(lines) == 1 and "the recording stops" in lines[0] and "File too large" in lines[0],
              "expected one line about the recording, got %r" % lines)
    finally:
        game.stop()
    text = open(recording, "rb").read()
    check(0 < len(text) <= limit and text.endswith(b"\n"), "the recording is cut mid-line: %r" % text[-60:])
    result = subprocess.run([args.replay, recording], capture_output=True, timeout=60)
    check(result.returncode == 0, "the runner refused what was kept: %s" % result.stderr.decode(errors="replace"))


def case_record_stream(args, display, work):
    # Recorded into whatever is named: a pipe (FIFO) read as it goes, /dev/null.
    fifo = os.path.join(work, "recording.fifo")
    os.mkfifo(fifo)
    received = bytearray()

    def read_all():
        with open(fifo, "rb") as f:
            for chunk in iter(lambda: f.read(4096), b""):
                received.extend(chunk)

    reader = threading.Thread(target=read_all, daemon=True)
    reader.start()
    for target in (fifo, os.devnull):
        game = WindowGame(args.game, display, work, ["--record", target, "--mute"])
        try:
            game.keys("y")
            time.sleep(3.5)
            game.keys("space")
            time.sleep(1.0)
            game.keys("6", "8")
            time.sleep(1.0)
            game.close_window()
            status, _ = game.wait_end(10)
            check(status == 0 and game.messages() == [], "--record %s: status %d, %r" %
                  (target, status, game.messages()))
        finally:
            game.stop()
    reader.join(10)
    text = bytes(received)
    check(text.startswith(b"# recorded by quorevan ") and b"\nat " in text, "the pipe received %r" % text[:200])
    path = os.path.join(work, "received.txt")
    with open(path, "wb") as f:
        f.write(text)
    result = subprocess.run([args.replay, path], capture_output=True, timeout=60)
    check(result.returncode == 0, "the runner refused the piped recording: %s" % result.stderr.decode(errors="replace"))


def case_refused(args, work):
    # A bad script, an unwritable recording or a missing folder: one line, status 2, no window.
    bad = os.path.join(work, "bad.txt")
    with open(bad, "w") as f:
        f.write("keys y\nfire 6\n")
    runner = subprocess.run([args.replay, bad], capture_output=True, timeout=30).stderr.decode().strip()
    kept = os.path.join(work, "kept.txt")
    with open(kept, "w") as f:
        f.write("keys y\n")
    cases = [
        (["--play", bad], runner.split(": ", 1)[1]),
        (["--play", os.path.join(work, "none.txt")], "cannot read script"),
        (["--record", os.path.join(work, "no", "such", "folder.txt")], "cannot write"),
        (["--record", work], "it is a folder"),
        (["--shots", os.path.join(work, "nowhere")], "--shots: the folder '%s' does not exist" %
         os.path.join(work, "nowhere")),
        (["--shots", kept], "--shots: '%s' is not a folder" % kept),
        (["--record", kept, "--play", bad], runner.split(": ", 1)[1]),
    ]
    # The game's own files: a recording over any of them, through a link too, would empty them.
    config = os.path.join(work, "own-config")
    data = os.path.join(work, "own-data")
    os.makedirs(os.path.join(config, "quorevan"))
    os.makedirs(os.path.join(data, "quorevan", "games"))
    own = {
        os.path.join(config, "quorevan", "settings"): "volume = 40\n",
        os.path.join(data, "quorevan", "scores"): "# quorevan hall of fame, version 1\n"
                                                  "5 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n",
        os.path.join(data, "quorevan", "games", "a.txt"): "keys y\n",
    }
    for path, text in own.items():
        with open(path, "w") as f:
            f.write(text)
    link = os.path.join(work, "to-scores")
    os.symlink(os.path.join(data, "quorevan", "scores"), link)
    cases += [
        (["--record", os.path.join(config, "quorevan", "settings")], "it is the settings file"),
        (["--record", os.path.join(data, "quorevan", "scores")], "it is the hall of fame's index"),
        (["--record", link], "it is the hall of fame's index"),
        (["--record", os.path.join(data, "quorevan", "games", "a.txt")], "it is a game the hall of fame keeps"),
        (["--record", os.path.join(data, "quorevan", "games", "new.txt")], "it is a game the hall of fame keeps"),
    ]
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_VIDEODRIVER"] = "x11"
    env["XDG_CONFIG_HOME"] = config
    env["XDG_DATA_HOME"] = data
    for argv, says in cases:
        result = subprocess.run([args.game, *argv], env=env, capture_output=True, timeout=30)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 2, "%s: status %d (%r)" % (argv, result.returncode, err))
        check(err.count("\n") == 1 and err.startswith("quorevan: ") and says in err, "%s: said %r" % (argv, err))
    check(open(kept).read() == "keys y\n", "a refused run touched the recording named")
    for path, text in own.items():
        check(open(path).read() == text, "a refused recording touched %s" % path)
    # Without a display the recording named is left as it was.
    result = subprocess.run([args.game, "--record", kept], env=env, capture_output=True, timeout=30)
    check(result.returncode == 1 and open(kept).read() == "keys y\n", "no display: the old recording changed")
    fresh = os.path.join(work, "fresh.txt")
    subprocess.run([args.game, "--record", fresh], env=env, capture_output=True, timeout=30)
    check(not os.path.exists(fresh), "no display: an empty recording was left behind")
    # Nor when SDL finds only a driver that shows nothing.
    unset = dict(env)
    unset.pop("SDL_VIDEODRIVER")
    result = subprocess.run([args.game, "--record", fresh], env=unset, capture_output=True, timeout=30)
    check(result.returncode == 1 and not os.path.exists(fresh), "no display, no driver asked for: status %d, %s" %
          (result.returncode, "an empty recording was left behind" if os.path.exists(fresh) else "no file"))

    # A script to watch is read as the runner reads it, a line at a time: a bad line at the end
    # of a long one is found in little memory, an endless line is refused after its first MiB.
    long_script = os.path.join(work, "long.txt")
    with open(long_script, "w") as f:
        f.write("keys y space\n")
        line = "".join("at %d 6\n" % n for n in range(2, 100002))
        for _ in range(100):
            f.write(line)
        f.write("at 3 bogus\n")
    lines = 1 + 100 * 100000 + 1
    sanitized = "ASAN_OPTIONS" in os.environ

    def little_memory():
        if not sanitized:
            resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))

    for argv, says in [(["--play", long_script], "long.txt:%d: unknown key name 'bogus'" % lines),
                       (["--play", "/dev/zero"], "/dev/zero:1: line is longer than 1 MiB")]:
        result = subprocess.run([args.game, *argv], env=env, capture_output=True, timeout=120, preexec_fn=little_memory)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 2 and err.count("\n") == 1 and says in err, "%s: status %d, said %r" %
              (argv, result.returncode, err[:300]))

    # What the player typed is shown without its control bytes.
    result = subprocess.run([args.game, "--volume", "\x1b]0;TITLE\x07"], env=env, capture_output=True, timeout=30)
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 2 and "\x1b" not in err and "\x07" not in err and "\\x1b]0;TITLE\\x07" in err,
          "--volume with control bytes: %r" % err)
    settings = os.path.join(work, "config", "quorevan", "settings")
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write("volume = \x1b]0;TITLE\x07\n")
    result = subprocess.run([args.game], env={**env, "XDG_CONFIG_HOME": os.path.join(work, "config")},
                            capture_output=True, timeout=30)
    err = result.stderr.decode(errors="replace")
    check("volume = \\x1b]0;TITLE\\x07" in err and "\x1b" not in err, "a settings value with control bytes: %r" % err)


DISPLAY_CASES = {
    "record": case_record,
    "watch-keys": case_watch_keys,
    "end-sigterm": lambda a, d, w, x: ended_in_play(a, d, w, x, "sigterm"),
    "end-lost-display": lambda a, d, w, x: ended_in_play(a, d, w, x, "lost display"),
    "end-sighup": lambda a, d, w, x: ended_in_play(a, d, w, x, "sighup"),
    "end-before-play": ended_before_play,
    "full-disk": case_full_disk,
    "record-stream": case_record_stream,
}
PLAIN_CASES = {"refused": case_refused}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("case", choices=sorted(list(DISPLAY_CASES) + list(PLAIN_CASES)))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quorevan-record-e2e-")
    xvfb = None
    try:
        if args.case in PLAIN_CASES:
            PLAIN_CASES[args.case](args, work)
        else:
            if shutil.which("Xvfb") is None:
                print("Xvfb is not installed: skipped")
                return e2e.SKIP
            xvfb = e2e.Xvfb(work)
            case = DISPLAY_CASES[args.case]
            if args.case.startswith("end-"):
                case(args, xvfb.display, work, xvfb)
            else:
                case(args, xvfb.display, work)
    except Failure as failure:
        print("FAILED: %s (files in %s)" % (failure, work))
        return 1
    finally:
        if xvfb is not None and xvfb.process.poll() is None:
            xvfb.close()
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
