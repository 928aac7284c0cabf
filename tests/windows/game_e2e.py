#!/usr/bin/env python3
"""The Windows game under Wine and Xvfb, as a player meets it.

quorevan.exe opens its window on the colour question exactly as the native runner draws it,
plays a short game typed with xdotool while it records it, saves a screenshot in Pictures,
keeps that game in its hall of fame
(`quorevan.exe --scores` lists it with the score `quorevan-replay --verify` computes from the
recording), and the recording, closed with the window, replays natively to the picture the
window ended on.

    game_e2e.py --game quorevan.exe --replay NATIVE_RUNNER

Wine's prefix is WINEPREFIX's, this test's alone: the game's folders in it are emptied first.
Exit status 0 when it holds, 1 when it does not, 77 when there is no Xvfb or Wine.
"""

import argparse
import glob
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop_e2e as e2e  # noqa: E402
from desktop_e2e import COLOUR, Failure, Replay, check, wait_for  # noqa: E402
from record_e2e import png_screen  # noqa: E402

# rank, score, rating, sectors, colour or grey, date, path: columns two spaces apart.
SCORES_LINE = re.compile(r"^ ?(\d+)  +(-?\d+)  (.{23,24}?) +(\d+) sectors  (colour|grey) +"
                         r"(\d{4}-\d\d-\d\d \d\d:\d\d)  (\S.*)$")
VERIFY_LINE = re.compile(r"^game (\d+): score (-?\d+), sectors (\d+), rating (.+)$")


def profile(prefix):
    """The player's folder in the prefix: Wine names it after the user who runs it."""
    return os.path.join(prefix, "drive_c", "users", pwd.getpwuid(os.getuid()).pw_name)


def pictures_folder(prefix):
    folder = os.path.join(profile(prefix), "Pictures")
    check(os.path.isdir(folder), "no Pictures folder in the prefix")
    return folder


def shots_in(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("quorevan-") and name.endswith(".png"))


def game_folders(prefix):
    """The game's own folders in the prefix: settings (roaming) and the hall of fame (local)."""
    return glob.glob(os.path.join(profile(prefix), "AppData", "*", "QUOREVAN"))


def unix_path(prefix, windows_path):
    """A C: path of the prefix as this machine names it."""
    check(re.match(r"^[Cc]:\\", windows_path) is not None, "not a path on C: %r" % windows_path)
    return os.path.join(prefix, "drive_c", *windows_path[3:].split("\\"))


def wrapper(work, exe):
    """The game as one command for the desktop tests' Game: Wine running the program, with SDL's
    own video driver for Windows rather than the X one the desktop tests name."""
    path = os.path.join(work, "quorevan-under-wine")
    with open(path, "w") as f:
        f.write('#!/bin/sh\nunset SDL_VIDEODRIVER\nexec wine "%s" "$@"\n' % exe)
    os.chmod(path, 0o755)
    return path


def scores(exe):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # it opens no window
    result = subprocess.run(["wine", exe, "--scores"], env=env, capture_output=True, timeout=60)
    check(result.returncode == 0, "--scores: status %d, %r" % (result.returncode, result.stderr))
    check(b"\r" not in result.stdout, "--scores wrote carriage returns: %r" % result.stdout)
    entries = []
    for line in result.stdout.decode().splitlines():
        found = SCORES_LINE.match(line)
        check(found is not None, "--scores printed %r" % line)
        rank, score, _, sectors, look, _, path = found.groups()
        entries.append({"rank": int(rank), "score": int(score), "sectors": int(sectors), "colour": look == "colour",
                        "path": path})
    return entries


def verify(replay, path):
    result = subprocess.run([replay, "--verify", path], capture_output=True, timeout=60)
    check(result.returncode == 0, "--verify %s: status %d, %s" % (path, result.returncode,
                                                               result.stderr.decode(errors="replace")))
    lines = result.stdout.decode().splitlines()
    check(lines and all(VERIFY_LINE.match(line) for line in lines), "--verify printed %r" % lines)
    return [VERIFY_LINE.match(line).groups() for line in lines]


def run(args, display, work):
    prefix = os.environ.get("WINEPREFIX")
    check(prefix is not None and os.path.isdir(prefix), "no Wine prefix in WINEPREFIX")
    for folder in game_folders(prefix):
        shutil.rmtree(folder)
    pictures = pictures_folder(prefix)
    for name in shots_in(pictures):
        os.remove(os.path.join(pictures, name))
    # A Wine server left from runs without a display (the runner's) would hold its desktop
    # without one: this run starts its own, on this display.
    subprocess.run(["wineserver", "-k"], capture_output=True, timeout=30)
    subprocess.run(["wineserver", "-w"], capture_output=True, timeout=30)
    kept = []

    def games_kept():
        found = [os.path.join(f, "scores") for f in game_folders(prefix) if os.path.exists(os.path.join(f, "scores"))]
        if not found:
            return 0
        return sum(1 for line in open(found[0]).read().splitlines() if line and not line.startswith("#"))

    recording = os.path.join(work, "game.txt")
    replay = Replay(args.replay, work)
    question = e2e.title_screens(replay)
    game = e2e.Game(wrapper(work, args.game), display, work, ["--record", recording, "--mute"], audio="dummy")
    try:
        e2e.wait_for_screen(game, COLOUR, question, "the colour question as the runner draws it", 60)
        game.keys("y")
        e2e.wait_for_screen(game, COLOUR, replay.end("keys y\n"), "the instruction page", 30)
        game.keys("space")
        time.sleep(2.0)  # the launch sweep
        for key in ["6", "6", "6", "8", "space", "6", "2", "space", "4"]:
            game.keys(key)
            time.sleep(0.25)
        time.sleep(2.0)
        game.keys("asterisk")
        # The game is kept the moment it ends, before its game-over screen.
        wait_for("the game in the hall of fame", lambda: games_kept() == 1, 30)
        wait_for("the game's end in the recording", lambda: "*" in open(recording).read(), 10)
        before = open(recording, "rb").read()
        end = replay.end(before.decode())
        e2e.wait_for_screen(game, COLOUR, end, "the window at the runner's end picture of the recording", 30)
        # F12 saves the picture in Pictures.
        game.keys("F12")
        saved = wait_for("the screenshot in Pictures", lambda: shots_in(pictures), 10)
        check(len(saved) == 1, "screenshots: %r" % saved)
        check(png_screen(os.path.join(pictures, saved[0])) == end, "the screenshot is not the runner's end picture")
        game.close_window()
        status, _ = game.wait_end(20)
        check(status == 0, "exit status %d after closing the window" % status)
        messages = [line for line in game.messages() if line.strip()]
        check(messages == [], "the game said %r" % messages)
    finally:
        game.stop()

    text = open(recording, "rb").read()
    check(b"\r" not in text, "the recording has carriage returns")
    check(text.startswith(b"# recorded by quorevan "), "the recording's heading: %r" % text[:80])
    # Closed at the game-over screen, which waits for a key: the recording keeps all it had, in
    # whole lines.
    check(text.startswith(before) and text.endswith(b"\n"), "the recording once closed: %r" % text[-80:])
    again = replay.end(text.decode())
    check(again == end, "the closed recording replays natively to another picture, rows %s" %
          e2e.differing_rows(again, end)[:12])

    entries = scores(args.game)
    check(len(entries) == 1 and entries[0]["rank"] == 1 and entries[0]["colour"], "--scores lists %r" % entries)
    kept_path = unix_path(prefix, entries[0]["path"])
    check(os.path.exists(kept_path), "--scores names %r, which is not there" % entries[0]["path"])
    for path in (kept_path, recording):
        number, score, sectors, _ = verify(args.replay, path)[-1]
        check((int(number), int(score), int(sectors)) == (1, entries[0]["score"], entries[0]["sectors"]),
              "--scores says %r, --verify of %s game %s: score %s, sectors %s" %
              (entries[0], path, number, score, sectors))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    args = parser.parse_args()
    for tool, package in (("Xvfb", "xvfb"), ("wine", "wine"), ("xdotool", "xdotool"), ("import", "imagemagick")):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed (make deps installs %s)" % (tool, package))
            return e2e.SKIP
    if not os.path.exists(args.game):
        print("SKIP: no Windows game at %s" % args.game)
        return e2e.SKIP
    work = tempfile.mkdtemp(prefix="quorevan-windows-e2e-")
    xvfb = None
    try:
        xvfb = e2e.Xvfb(work)
        run(args, xvfb.display, work)
    except Failure as failure:
        print("FAILED: %s (files in %s)" % (failure, work))
        return 1
    finally:
        # Wine's server would outlive the display for a while: ended, so the next run starts clean.
        subprocess.run(["wineserver", "-k"], capture_output=True, timeout=30)
        if xvfb is not None and xvfb.process.poll() is None:
            xvfb.close()
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
