#!/usr/bin/env python3
"""The zip a Windows player downloads: one folder with the two programs (64-bit Windows
programs with the game's version in them), the README and the licence with Windows' line ends.

    zip_test.py ZIP VERSION

Exit status 0 when it holds, 1 when it does not, 77 when there is no zip (no Windows build).
"""

import os
import struct
import sys
import zipfile


def machine_of(exe):
    """The PE header's machine field: 0x8664 for x86-64."""
    check(exe[:2] == b"MZ", "not a Windows program")
    at = struct.unpack_from("<I", exe, 0x3C)[0]
    check(exe[at:at + 4] == b"PE\0\0", "no PE header")
    return struct.unpack_from("<H", exe, at + 4)[0]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main():
    path, version = sys.argv[1], sys.argv[2]
    if not os.path.exists(path):
        print("SKIP: no zip at %s (the Windows build was skipped)" % path)
        return 77
    try:
        with zipfile.ZipFile(path) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            expected = ["QUOREVAN/LICENSE.txt", "QUOREVAN/README.txt", "QUOREVAN/quorevan-replay.exe",
                        "QUOREVAN/quorevan.exe"]
            check(names == expected, "the zip holds %r" % names)
            for name in ("QUOREVAN/quorevan.exe", "QUOREVAN/quorevan-replay.exe"):
                exe = z.read(name)
                check(machine_of(exe) == 0x8664, "%s is not for 64-bit Windows" % name)
                # The version resource's strings are UTF-16.
                check(version.encode("utf-16-le") in exe, "%s has no version %s in it" % (name, version))
            for name in ("QUOREVAN/README.txt", "QUOREVAN/LICENSE.txt"):
                text = z.read(name)
                check(text.count(b"\n") > 3 and text.count(b"\n") == text.count(b"\r\n"),
                      "%s has other line ends than Windows'" % name)
            readme = z.read("QUOREVAN/README.txt").decode()
            for needed in ("%APPDATA%\\QUOREVAN", "%LOCALAPPDATA%\\QUOREVAN", "Pictures", "--verify", "--play",
                           "--record", "--scores"):
                check(needed in readme, "the README does not say %r" % needed)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
