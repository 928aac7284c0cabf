#!/usr/bin/env python3
"""A signal that comes while a run puts its outputs in place: they are all new or all as they
were, never some of each.

    signal_in_commit.py RUNNER SCRIPT WORK

Many outputs make putting them in place take a while; the signal is sent as soon as the
first of them is seen replaced. Exit status 0 when every run's outputs were all new or all old.
"""

import os
import signal
import subprocess
import sys

OUTPUTS = 400
RUNS = 20


def main():
    runner, script, work = sys.argv[1:4]
    folder = os.path.join(work, "commit")
    os.mkdir(folder)
    outputs = [os.path.join(folder, "snap-%03d.pgm" % i) for i in range(OUTPUTS)]
    args = [runner, "--frames", "2"]
    for path in outputs:
        args += ["--snap", "end:" + path]
    args.append(script)
    mixed = []
    signalled = 0
    for run in range(RUNS):
        for path in outputs:
            with open(path, "wb") as f:
                f.write(b"old\n")
        first = os.stat(outputs[0]).st_ino
        process = subprocess.Popen(args, stderr=subprocess.DEVNULL)
        while process.poll() is None:
            if os.stat(outputs[0]).st_ino != first:
                process.send_signal(signal.SIGTERM)
                break
        status = process.wait()
        new = 0
        for path in outputs:
            with open(path, "rb") as f:
                new += f.read() != b"old\n"
        if 0 < new < OUTPUTS:
            mixed.append("run %d: %d of %d outputs new (status %d)" % (run, new, OUTPUTS, status))
        if status == -signal.SIGTERM:
            signalled += 1
        leftovers = [name for name in os.listdir(folder) if not name.startswith("snap-")]
        if leftovers:
            mixed.append("run %d left %s" % (run, leftovers[:5]))
    for path in outputs:
        os.unlink(path)
    os.rmdir(folder)
    print("%d of %d runs were signalled while their outputs went in place" % (signalled, RUNS))
    for line in mixed:
        print(line)
    return 1 if mixed else 0


if __name__ == "__main__":
    sys.exit(main())
