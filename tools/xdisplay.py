"""An X display of one's own under Xvfb, and waiting on what happens there: shared by the
desktop game's end-to-end tests and tools/cpu-bench.py."""

import os
import subprocess
import time


class Failure(Exception):
    """What went wrong, in one line."""


def wait_for(what, predicate, timeout, interval=0.05):
    """The first true value of predicate(), asked every `interval` seconds for `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def stop(process):
    """Ends a child politely, then surely."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def x_env(display, base=None):
    """An environment whose programs draw on `display` through X, whatever the desktop's own is."""
    env = dict(os.environ if base is None else base)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_VIDEODRIVER"] = "x11"
    return env


class Xvfb:
    """A virtual screen on a free display number, which the server itself picks and reports."""

    def __init__(self, work, size=(1280, 1024), log_name="xvfb.log", preexec_fn=None):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(work, log_name), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, preexec_fn=preexec_fn)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        os.set_blocking(read_end, False)
        try:
            while not number.endswith(b"\n"):
                if self.process.poll() is not None:
                    raise Failure("Xvfb ended at start-up (see %s)" % self.log.name)
                if time.monotonic() > deadline:
                    stop(self.process)
                    raise Failure("Xvfb did not report its display")
                try:
                    chunk = os.read(read_end, 16)
                except BlockingIOError:
                    time.sleep(0.02)
                    continue
                if not chunk:
                    stop(self.process)
                    raise Failure("Xvfb did not start (see %s)" % self.log.name)
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def close(self):
        stop(self.process)
        self.log.close()
