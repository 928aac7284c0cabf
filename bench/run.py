#!/usr/bin/env python3
"""make bench: both builds, g++ (build/) and clang++ (build-clang/), timed in one run.

For each build, quorevan-bench (every case, Google Benchmark) and the real quorevan-replay as a
whole process on two long sessions, in nanoseconds of CPU time a play frame, each beside that
build's BM_LowerBound with the ratio lower bound / runner. The builds take turns, round after
round, on one core when taskset is there; the figures are the medians over the rounds.

    python3 bench/run.py [--rounds N] [--games N] [--cpu N]

The sessions are flown once by quorevan-autopilot into build/bench/ and kept while the
autopilot and its options are unchanged:
  matched  --lookahead --speed 8 --games 1500: games rarely hit, flown until the fuel runs out,
           whose counted work a frame is the bound's (bench/README.md); the ratio is this one's.
  heavy    --refuel --games N (2000 by default): every game flown to its end, hit 18 times a
           game, about 1.6 times the bound's sprite pixels a frame; shown beside it.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILDS = [("g++", "default", "build"), ("clang++", "clang", "build-clang")]
BUSY = "BM_BusyMidGame/speed:12"
BOUND = "BM_LowerBound"


def die(message):
    print(f"bench: {message}", file=sys.stderr)
    sys.exit(1)


def quiet(command, log):
    """Runs a build step with its chatter in `log`, shown only when it fails."""
    with open(log, "w") as out:
        done = subprocess.run(command, cwd=ROOT, stdout=out, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        with open(log) as out:
            sys.stderr.write("".join(out.readlines()[-30:]))
        die(f"'{' '.join(command)}' failed (all of it in {os.path.relpath(log, ROOT)})")


def pick_cpu(wanted):
    if shutil.which("taskset") is None:
        return None
    allowed = sorted(os.sched_getaffinity(0))
    if wanted is not None:
        if wanted not in allowed:
            die(f"core {wanted} is not one this process may run on ({allowed[0]}-{allowed[-1]})")
        return wanted
    return allowed[-1]


def pinned(cpu, command):
    return command if cpu is None else ["taskset", "-c", str(cpu)] + command


# name, autopilot options (the heavy one's game count comes from --games), what it is
SESSIONS = [("matched", ["--lookahead", "--speed", "8", "--games", "1500"], "the bound's mix"),
            ("heavy", ["--refuel"], "every game to its end")]


def session(name, options):
    """A long session: flown once, kept while the autopilot and its options are the same."""
    autopilot = os.path.join(ROOT, "build", "quorevan-autopilot")
    script = os.path.join(ROOT, "build", "bench", f"{name}-session.script")
    stamp = script + ".made-by"
    command = [autopilot] + options + ["1000000000"]
    made_by = f"{os.stat(autopilot).st_mtime_ns} {' '.join(options)}\n"
    if os.path.exists(script) and os.path.exists(stamp) and open(stamp).read() == made_by:
        return script
    print(f"flying the {name} session ({' '.join(options)}) with the autopilot...", flush=True)
    folder = os.path.dirname(script)
    with tempfile.NamedTemporaryFile("w", dir=folder, delete=False) as out:
        done = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        os.unlink(out.name)
        die("the autopilot failed")
    os.replace(out.name, script)
    with open(stamp, "w") as s:
        s.write(made_by)
    return script


# The typical kept game a verification is timed on: one game flown to its end.
TYPICAL = ("typical", ["--refuel", "--games", "1"])
VERIFICATIONS = 200


def run_verifications(folder, cpu, typical):
    """CPU ms a verification of the typical game: one process each (blind, as --verify runs, and
    drawing, with an end snapshot), and all of them in one batch (blind)."""
    runner = os.path.join(ROOT, folder, "quorevan-replay")
    # This process is pinned instead of each child, so no taskset start is timed with them.
    allowed = os.sched_getaffinity(0)
    if cpu is not None:
        os.sched_setaffinity(0, {cpu})
    try:
        def cpu_ms(command):
            child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                die(f"'{' '.join(command[:3])} ...' failed")
            return (usage.ru_utime + usage.ru_stime) * 1e3

        with tempfile.TemporaryDirectory() as scratch:
            snap = os.path.join(scratch, "end.pgm")
            alone = sum(cpu_ms([runner, "--verify", typical]) for _ in range(VERIFICATIONS)) / VERIFICATIONS
            drawn = sum(cpu_ms([runner, "--snap", f"end:{snap}", "--verify", typical])
                        for _ in range(VERIFICATIONS)) / VERIFICATIONS
        batch = cpu_ms([runner, "--verify"] + [typical] * VERIFICATIONS) / VERIFICATIONS
        start = sum(cpu_ms([runner, "--help"]) for _ in range(VERIFICATIONS)) / VERIFICATIONS
    finally:
        os.sched_setaffinity(0, allowed)
    return {"alone": alone, "drawn": drawn, "batch": batch, "start": start}


def run_bench(folder, cpu):
    """quorevan-bench's cases: name -> CPU ns an iteration (ms for the cases timed in ms)."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        done = subprocess.run(
            pinned(cpu, [os.path.join(ROOT, folder, "bench", "quorevan-bench"), f"--benchmark_out={path}",
                         "--benchmark_out_format=json"]), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            die(f"{folder}/bench/quorevan-bench failed")
        with open(path) as f:
            cases = json.load(f)["benchmarks"]
    finally:
        os.unlink(path)
    return {c["name"]: (c["cpu_time"], c["time_unit"]) for c in cases if "error_occurred" not in c}


# A run asked for no picture draws nothing; one with an end snapshot draws every frame.
MODES = ["drawn", "blind"]


def run_replay(folder, cpu, script, mode):
    """The runner as a whole process: CPU ns per play frame, and the frames it played."""
    runner = os.path.join(ROOT, folder, "quorevan-replay")
    snap = ["--snap", f"end:{os.path.join(ROOT, 'build', 'bench', 'end.pgm')}"] if mode == "drawn" else []
    child = subprocess.Popen(pinned(cpu, [runner] + snap + [script]), stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    err = child.stderr.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    found = re.search(r"^frames (\d+), games (\d+)", err, re.M)
    if child.returncode != 0 or not found:
        die(f"{folder}/quorevan-replay failed: {err.strip()}")
    frames = int(found.group(1))
    return (usage.ru_utime + usage.ru_stime) * 1e9 / frames, frames, int(found.group(2))


def typical_played(script):
    """The play frames and games of a script, as the runner's closing line gives them."""
    runner = os.path.join(ROOT, "build", "quorevan-replay")
    done = subprocess.run([runner, script], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"^frames (\d+), games (\d+)", done.stderr, re.M)
    if done.returncode != 0 or not found:
        die(f"the typical game does not play: {done.stderr.strip()}")
    return int(found.group(1)), int(found.group(2))


def main():
    parser = argparse.ArgumentParser(description="Times both builds' runner against the lower bound.")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--games", type=int, default=2000, help="games of the heavy session (default 2000)")
    parser.add_argument("--cpu", type=int, default=None, help="the core to pin to (default: the last one)")
    args = parser.parse_args()
    if args.rounds < 1 or args.games < 1:
        die("--rounds and --games need a whole number of at least 1")

    os.makedirs(os.path.join(ROOT, "build", "bench"), exist_ok=True)
    for name, preset, folder in BUILDS:
        print(f"building {name} ({folder}/)...", flush=True)
        log = os.path.join(ROOT, "build", "bench", f"build-{preset}.log")
        quiet(["cmake", "--preset", preset], log)
        quiet(["cmake", "--build", "--preset", preset], log)
    scripts = {}
    for name, options, _ in SESSIONS:
        if name == "heavy":
            options = options + ["--games", str(args.games)]
        scripts[name] = session(name, options)
    typical = session(*TYPICAL)
    cpu = pick_cpu(args.cpu)
    print(f"pinned to core {cpu}" if cpu is not None else "taskset is missing: not pinned", flush=True)

    benches = {folder: [] for _, _, folder in BUILDS}
    replays = {(folder, name, mode): [] for _, _, folder in BUILDS for name, _, _ in SESSIONS for mode in MODES}
    played = {}
    verifications = {folder: [] for _, _, folder in BUILDS}
    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}...", flush=True)
        for _, _, folder in BUILDS:
            benches[folder].append(run_bench(folder, cpu))
            for name, _, _ in SESSIONS:
                for mode in MODES:
                    ns, frames, games = run_replay(folder, cpu, scripts[name], mode)
                    replays[(folder, name, mode)].append(ns)
                    played[name] = (frames, games)
            verifications[folder].append(run_verifications(folder, cpu, typical))

    print(f"\nmedians of {args.rounds} rounds; the sessions:")
    for name, _, what in SESSIONS:
        frames, games = played[name]
        print(f"  {name:8} {frames:,} play frames in {games} games, {what} ({os.path.relpath(scripts[name], ROOT)})")
    print()
    names = [n for n in benches[BUILDS[0][2]][0]]
    labels = {(name, mode): f"quorevan-replay, whole process, {name}, {mode}" for name, _, _ in SESSIONS
              for mode in MODES}
    width = max(len(n) for n in names + list(labels.values()))
    print(f"{'':{width}}  " + "  ".join(f"{name:>16}" for name, _, _ in BUILDS))
    medians = {}
    for n in names:
        row = []
        for _, _, folder in BUILDS:
            values = [b[n][0] for b in benches[folder] if n in b]
            unit = benches[folder][0][n][1] if n in benches[folder][0] else ""
            medians[(folder, n)] = statistics.median(values) if values else None
            row.append(f"{medians[(folder, n)]:>13.4g} {unit:2}" if values else f"{'-':>16}")
        print(f"{n:{width}}  " + "  ".join(row))
    whole = {key: statistics.median(values) for key, values in replays.items()}
    for (name, mode), label in labels.items():
        print(f"{label:{width}}  " + "  ".join(f"{whole[(folder, name, mode)]:>13.4g} ns" for _, _, folder in BUILDS))
    print("\nlower bound / runner (at least 0.7 is the goal):")
    for name, _, folder in BUILDS:
        bound = medians.get((folder, BOUND))
        busy = medians.get((folder, BUSY))
        if bound is None or busy is None:
            die(f"{folder}: {BOUND} or {BUSY} did not run")
        matched, heavy = whole[(folder, "matched", "drawn")], whole[(folder, "heavy", "drawn")]
        blind = whole[(folder, "matched", "blind")]
        print(f"  {name:8} {BUSY} {bound / busy:.3f}   whole process drawing {bound / matched:.3f}, blind "
              f"{bound / blind:.3f}   (bound {bound:.1f} ns, busy {busy:.1f} ns, whole process {matched:.1f} "
              f"and {blind:.1f} ns a frame)")
        print(f"  {'':8} heavy session, whole process drawing {bound / heavy:.3f} ({heavy:.1f} ns a frame; "
              f"not the bound's mix)")

    late, crowded = "BM_LateCrowdedGame", "BM_CrowdedMidGame"
    for name, _, folder in BUILDS:
        if medians.get((folder, late)) and medians.get((folder, crowded)):
            print(f"  {name:8} the late crowded game {medians[(folder, late)] / medians[(folder, crowded)]:.2f} times "
                  f"the crowded mid-game (at most 1.5 is the goal)")

    frames, _ = typical_played(typical)
    print(f"\nverifying the typical game ({frames:,} frames, {os.path.relpath(typical, ROOT)}), CPU ms a "
          f"verification, {VERIFICATIONS} of them:")
    for name, _, folder in BUILDS:
        v = {key: statistics.median(r[key] for r in verifications[folder]) for key in verifications[folder][0]}
        print(f"  {name:8} a process each {v['alone']:.3f} (drawing {v['drawn']:.3f}; --help alone "
              f"{v['start']:.3f}), in one batch {v['batch']:.3f}: {v['alone'] / v['batch']:.1f} times as many "
              f"a core, {1000 / v['batch']:,.0f} a second")


if __name__ == "__main__":
    main()
