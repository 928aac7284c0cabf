#!/usr/bin/env python3
"""End-to-end runs of the hall of fame under Xvfb, as a player meets it.

Two games played to their end in the real build/quorevan (one in colour, one in grey) appear
in `quorevan --scores`, each with the score, sectors and rating that `quorevan-replay --verify`
computes from the recording kept with it; an entry watched with --play ends on the runner's
picture and is not kept again. One case a run:

    fame_e2e.py --game BIN --replay BIN CASE

Exit status 0 when the case holds, 1 when it does not, 77 when there is no Xvfb.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402
from desktop_e2e import COLOUR, Failure, Replay, check, wait_for  # noqa: E402

# rank, score, rating, sectors, colour or grey, date, path: columns two spaces apart.
SCORES_LINE = re.compile(r"^ ?(\d+)  +(-?\d+)  (.{23,24}?) +(\d+) sectors  (colour|grey) +"
                         r"(\d{4}-\d\d-\d\d \d\d:\d\d)  (/.+)$")
VERIFY_LINE = re.compile(r"^game (\d+): score (-?\d+), sectors (\d+), rating (.+)$")


def scores(args, data):
    env = dict(os.environ, XDG_DATA_HOME=data)
    env.pop("DISPLAY", None)  # it opens no window
    result = subprocess.run([args.game, "--scores"], env=env, capture_output=True, timeout=30)
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 0, "--scores: status %d, %r" % (result.returncode, err))
    entries = []
    for line in result.stdout.decode().splitlines():
        found = SCORES_LINE.match(line)
        check(found is not None, "--scores printed %r" % line)
        rank, score, rating, sectors, look, _, path = found.groups()
        entries.append({"rank": int(rank), "score": int(score), "rating": rating.strip(), "sectors": int(sectors),
                        "colour": look == "colour", "path": path})
    return entries, err


def verify(args, path):
    result = subprocess.run([args.replay, "--verify", path], capture_output=True, timeout=60)
    check(result.returncode == 0, "--verify %s: status %d, %s" % (path, result.returncode,
                                                               result.stderr.decode(errors="replace")))
    lines = result.stdout.decode().splitlines()
    check(lines and all(VERIFY_LINE.match(line) for line in lines), "--verify printed %r" % lines)
    return [VERIFY_LINE.match(line).groups() for line in lines]


def play_a_game(game, replay, answer, keys, data):
    """From the colour question: the answer, the instruction page, some flying, then the end."""
    kept = os.path.join(data, "quorevan", "scores")

    def games_kept():
        if not os.path.exists(kept):
            return 0
        return sum(1 for line in open(kept).read().splitlines() if line and not line.startswith("#"))

    before = games_kept()
    question = e2e.title_screens(replay)
    palette = COLOUR
    e2e.wait_for_screen(game, palette, question, "the colour question", 30)
    game.keys(answer)
    instructions = replay.end("keys %s\n" % answer)
    palette = COLOUR if answer == "y" else e2e.GREY
    e2e.wait_for_screen(game, palette, instructions, "the instruction page", 30)
    game.keys("space")
    time.sleep(2.0)  # the launch sweep
    for key in keys:
        game.keys(key)
        time.sleep(0.25)
    time.sleep(3.0)
    game.keys("asterisk")
    # The game is kept the moment it ends, before its game-over screen.
    wait_for("the game in the hall of fame",
             lambda: games_kept() == before + 1, 20)


def case_fame(args, display, work):
    data = os.path.join(work, "data")
    replay = Replay(args.replay, work)
    entries, said = scores(args, data)
    check(entries == [] and "no game finished yet" in said, "an empty hall: %r, %r" % (entries, said))

    game = e2e.Game(args.game, display, work, ["--mute"], data=data)
    try:
        play_a_game(game, replay, "y", ["6", "6", "6", "6", "8", "space", "6", "2", "space"], data)
        game.keys("Return")
        play_a_game(game, replay, "n", ["6", "6", "6", "6", "6", "6", "space", "8", "2"], data)
        game.keys("x")
        status, _ = game.wait_end(10)
        check(status == 0, "exit status %d after X" % status)
        check(game.messages() == [], "the game said %r" % game.messages())
    finally:
        game.stop()

    entries, _ = scores(args, data)
    check(len(entries) == 2, "--scores lists %d games" % len(entries))
    check([e["rank"] for e in entries] == [1, 2], "ranks %r" % [e["rank"] for e in entries])
    check(entries[0]["score"] >= entries[1]["score"], "not best first: %r" % entries)
    check(sorted(e["colour"] for e in entries) == [False, True], "colour and grey: %r" % entries)
    check(any(e["score"] > 0 for e in entries), "no game scored anything: %r" % entries)
    for entry in entries:
        games = verify(args, entry["path"])
        number, score, sectors, rating = games[-1]
        # The grey game was the session's second: its recording holds the first one too.
        check(int(number) == (1 if entry["colour"] else 2), "%s: the last game is number %s" % (entry["path"], number))
        check(len(games) == int(number), "%s: %d games end in it" % (entry["path"], len(games)))
        check((int(score), int(sectors), rating) == (entry["score"], entry["sectors"], entry["rating"]),
              "--scores says %r, --verify of its recording %r" % (entry, games[-1]))

    # Watched, an entry ends on the runner's picture of it, and is not kept a second time.
    watched = entries[0]["path"]
    end = replay.end(open(watched).read())
    watcher = e2e.Game(args.game, display, work, ["--play", watched, "--mute"], data=data)
    try:
        e2e.wait_for_screen(watcher, COLOUR if entries[0]["colour"] else e2e.GREY, end,
                            "--play ending on the runner's picture", 90)
        time.sleep(1.0)
        watcher.close_window()
        status, _ = watcher.wait_end(10)
        check(status == 0, "--play: exit status %d" % status)
    finally:
        watcher.stop()
    again, _ = scores(args, data)
    check(again == entries, "watching changed the hall: %r" % again)


def case_damaged(args, display, work):
    # A damaged index: the game still keeps its recording, says so in one line, and the index
    # is left byte for byte; --scores says the same and fails.
    data = os.path.join(work, "data")
    folder = os.path.join(data, "quorevan")
    os.makedirs(folder)
    damaged = "# quorevan hall of fame, version 1\n12 3 colour not-a-date 1 games/a.txt X\n"
    with open(os.path.join(folder, "scores"), "w") as f:
        f.write(damaged)
    replay = Replay(args.replay, work)
    game = e2e.Game(args.game, display, work, ["--mute"], data=data)
    try:
        e2e.wait_for_screen(game, COLOUR, e2e.title_screens(replay), "the colour question", 30)
        game.keys("y")
        e2e.wait_for_screen(game, COLOUR, replay.end("keys y\n"), "the instruction page", 30)
        game.keys("space")
        time.sleep(2.0)
        game.keys("asterisk")
        wait_for("the warning", lambda: any("damaged" in m for m in game.messages()), 20)
        game.keys("x")
        game.wait_end(10)
        messages = game.messages()
        check(len(messages) == 1, "the game said %r" % messages)
        check("scores' is damaged at line 2 (no date): it is left as it is, and this game is kept in" in messages[0],
              "the warning: %r" % messages[0])
        kept = messages[0].split("kept in '")[1].split("'")[0]
        check(verify(args, kept)[-1][0] == "1", "the game kept beside the index does not replay")
    finally:
        game.stop()
    check(open(os.path.join(folder, "scores")).read() == damaged, "the damaged index was written")
    env = dict(os.environ, XDG_DATA_HOME=data)
    result = subprocess.run([args.game, "--scores"], env=env, capture_output=True, timeout=30)
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 1 and err.count("\n") == 1 and "is damaged at line 2" in err and not result.stdout,
          "--scores of a damaged index: status %d, %r" % (result.returncode, err))


CASES = {"fame": case_fame, "fame-damaged": case_damaged}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed: skipped")
        return e2e.SKIP
    work = tempfile.mkdtemp(prefix="quorevan-fame-e2e-")
    xvfb = None
    try:
        xvfb = e2e.Xvfb(work)
        CASES[args.case](args, xvfb.display, work)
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
