#!/usr/bin/env python3
"""tools/cpu-bench.py: how it reads the kernel's figures and what it makes of them, on fixtures;
its refusals; and, given a game (--game BIN), one short round of its measuring windows.

    cpu_bench_test.py [--game BIN]

Exit status 0 when all holds, 1 when not, 77 for the round when there is no Xvfb.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "cpu-bench.py")
found = importlib.util.spec_from_file_location("cpu_bench", TOOL)
bench = importlib.util.module_from_spec(found)
found.loader.exec_module(bench)

GAME = None
MS = 1_000_000


def at(wall_ms, total_ms, threads):
    """A sample: threads as {tid: (name, ms, runs)}."""
    return bench.Sample(wall_ms * MS, total_ms * MS, {t: (n, ms * MS, r) for t, (n, ms, r) in threads.items()})


class Schedstat(unittest.TestCase):
    def test_lines(self):
        cases = [
            ("123456789 2000 42\n", (123456789, 42)),
            ("0 0 0", (0, 0)),
            ("18446744073709551615 5 7\n", (18446744073709551615, 7)),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(bench.parse_schedstat(text), expected)

    def test_not_schedstat(self):
        for text in ["", "12 34", "1 2 3 4", "a b c", "-1 2 3"]:
            with self.subTest(text=text):
                self.assertRaises(ValueError, bench.parse_schedstat, text)

    def test_this_process(self):
        # The kernel's own line for a live thread, and the process clock that holds it.
        ns, runs = bench.parse_schedstat(open("/proc/self/task/%d/schedstat" % os.getpid()).read())
        self.assertGreater(ns, 0)
        self.assertGreater(runs, 0)
        total = bench.time.clock_gettime_ns(bench.process_clock(os.getpid()))
        self.assertGreaterEqual(total, ns)


class Share(unittest.TestCase):
    def test_threads_alive_throughout(self):
        start = at(0, 100, {1: ("game", 60, 10), 2: ("audio", 40, 100)})
        end = at(2000, 140, {1: ("game", 90, 50), 2: ("audio", 50, 300)})
        got = bench.share(start, end)
        self.assertAlmostEqual(got["percent"], 2.0)
        self.assertAlmostEqual(got["seconds"], 2.0)
        self.assertAlmostEqual(got["threads"]["game"][0], 1.5)
        self.assertAlmostEqual(got["threads"]["game"][1], 20.0)
        self.assertAlmostEqual(got["threads"]["audio"][0], 0.5)
        self.assertAlmostEqual(got["threads"]["audio"][1], 100.0)
        self.assertNotIn("(ended)", got["threads"])

    def test_a_thread_that_ended_is_counted(self):
        # The device's thread ends within the window: the process clock still holds its time,
        # and what the live threads leave over is put down to it.
        start = at(0, 100, {1: ("game", 60, 10), 2: ("audio", 40, 100)})
        end = at(1000, 130, {1: ("game", 70, 30)})
        got = bench.share(start, end)
        self.assertAlmostEqual(got["percent"], 3.0)
        self.assertAlmostEqual(got["threads"]["game"][0], 1.0)
        self.assertAlmostEqual(got["threads"]["(ended)"][0], 2.0)
        self.assertIsNone(got["threads"]["(ended)"][1])

    def test_a_thread_born_in_the_window_counts_from_nothing(self):
        start = at(0, 100, {1: ("game", 100, 10)})
        end = at(1000, 125, {1: ("game", 110, 20), 7: ("audio", 15, 50)})
        got = bench.share(start, end)
        self.assertAlmostEqual(got["threads"]["audio"][0], 1.5)
        self.assertAlmostEqual(got["threads"]["audio"][1], 50.0)
        self.assertNotIn("(ended)", got["threads"])

    def test_a_thread_id_taken_again(self):
        # Thread 2 ended and its id went to a new thread: the new one's time is all in the window,
        # the old one's last stretch is the ended share.
        start = at(0, 100, {1: ("game", 50, 10), 2: ("audio", 50, 100)})
        end = at(1000, 140, {1: ("game", 60, 20), 2: ("audio", 20, 40)})
        got = bench.share(start, end)
        self.assertAlmostEqual(got["threads"]["audio"][0], 2.0)
        self.assertAlmostEqual(got["threads"]["(ended)"][0], 1.0)

    def test_threads_of_one_name_add_up(self):
        start = at(0, 0, {})
        end = at(1000, 30, {1: ("game", 10, 1), 2: ("audio", 10, 2), 3: ("audio", 10, 3)})
        got = bench.share(start, end)
        self.assertAlmostEqual(got["threads"]["audio"][0], 2.0)
        self.assertAlmostEqual(got["threads"]["audio"][1], 5.0)

    def test_an_empty_window(self):
        self.assertRaises(ValueError, bench.share, at(5, 0, {}), at(5, 0, {}))

    def test_summary(self):
        self.assertEqual(bench.summary([3.0, 1.0, 2.0, 9.0, 4.0]), (1.0, 3.0, 9.0))
        self.assertEqual(bench.summary([2.0, 1.0]), (1.0, 1.5, 2.0))


class Options(unittest.TestCase):
    def test_cpus(self):
        self.assertEqual(bench.parse_cpus("3"), {3})
        self.assertEqual(bench.parse_cpus("2-4,7"), {2, 3, 4, 7})

    def test_sizes(self):
        self.assertEqual(bench.parse_size("3840x2160"), (3840, 2160))

    def test_refused(self):
        missing = os.path.join(tempfile.gettempdir(), "no-such-game-%d" % os.getpid())
        cases = [
            (["--runs", "0"], 2, "must be positive"),
            (["--cpus", "two"], 2, "not a CPU list"),
            (["--large", "big"], 2, "not a size"),
            (["--scenarios", "play,dance"], 2, "no scenario 'dance'"),
            (["--game", missing], 1, "no game at " + missing),
        ]
        for args, status, line in cases:
            with self.subTest(args=args):
                result = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(line, result.stderr)
                self.assertEqual(result.stdout, "")


class Round(unittest.TestCase):
    """One short round, as a player would run the tool: each window opens at the game's logged
    event and gives a figure for the game, the X server and each thread."""

    def test_one_round(self):
        if GAME is None:
            self.skipTest("no --game given")
        env = dict(os.environ)
        env["FLOOR_SOURCE"] = os.path.join(tempfile.gettempdir(), "no-floor-%d.c" % os.getpid())
        result = subprocess.run([sys.executable, TOOL, "--game", GAME, "--runs", "1", "--seconds", "1",
                                 "--scenarios", "question,play"], capture_output=True, text=True, env=env,
                                timeout=170)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("no floor program at %s (FLOOR_SOURCE): the game is measured alone" % env["FLOOR_SOURCE"],
                      result.stderr)
        lines = result.stdout.splitlines()
        for label in ("colour question waiting", "playing, 640x480, sound"):
            rows = [line for line in lines if line.startswith(label)]
            self.assertEqual(len(rows), 1, result.stdout)
            low, median, high, x = (float(v) for v in rows[0][len(label):].split())
            self.assertTrue(0 <= low <= median <= high, rows[0])
            self.assertGreaterEqual(x, 0)
        # Play runs on the game's own thread, whose share is named.
        play = lines[[i for i, line in enumerate(lines) if line.startswith("playing, 640x480, sound")][0] + 1]
        self.assertIn("quorevan ", play)
        self.assertNotIn("floor", result.stdout)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--game":
        GAME = sys.argv[2]
        del sys.argv[1:3]
        if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
            print("no Xvfb or xdotool: the round is left out")
            sys.exit(77)
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
