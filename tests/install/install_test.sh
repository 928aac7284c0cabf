#!/usr/bin/env bash
# `make install` into a staging folder: exactly the expected files, each valid under its own
# checker, every `--help` option in its manual page, and `make uninstall` leaving nothing.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source_dir=$2
id=io.github.quorevan.quorevan
skip=77

for tool in desktop-file-validate appstreamcli man python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (make deps installs it)"
    exit $skip
  fi
done

stage=$(mktemp -d)
saved=$(mktemp -d)
# The build's own record of a real install must survive this staging one.
for f in install_manifest.txt install_folders.txt install_folders.txt.destdir; do
  if [ -e "$build/$f" ]; then mv "$build/$f" "$saved/"; fi
done
restore() {
  for f in install_manifest.txt install_folders.txt install_folders.txt.destdir; do
    rm -f "$build/$f"
    if [ -e "$saved/$f" ]; then mv "$saved/$f" "$build/"; fi
  done
  rm -rf "$stage" "$saved"
}
trap restore EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/root/usr"

expected=(
  bin/quorevan
  bin/quorevan-replay
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/man/man6/quorevan.6
  share/man/man6/quorevan-replay.6
  share/doc/quorevan/README.md
  share/doc/quorevan/LICENSE
  share/doc/quorevan/screenshot.png
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) ||
  fail "the installed files differ from the expected ones (< expected, > installed)"
[ -z "$(find "$stage/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside the prefix"
for program in quorevan quorevan-replay; do
  [ -x "$root/bin/$program" ] || fail "$program is not executable"
done

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry"
grep -qx 'Categories=Game;ArcadeGame;' "$root/share/applications/$id.desktop" || fail "desktop entry's categories"
grep -qx "Exec=/usr/bin/quorevan" "$root/share/applications/$id.desktop" || fail "desktop entry's command"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "desktop entry's icon"
appstreamcli validate --pedantic --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo"

for page in quorevan quorevan-replay; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/share/man/man6/$page.6" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page.6: $warnings"
done

# Each icon a square PNG of its size; the screenshot the 1600 x 1200 picture.
python3 - "$root" "$id" <<'PY' || fail "pictures"
import struct, sys
root, app = sys.argv[1], sys.argv[2]
def size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    return struct.unpack(">II", head[16:24])
def rgba(path):
    """The pixels of an 8-bit RGBA PNG, row by row, as (r, g, b, a)."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), f"{path} is no 8-bit RGBA PNG"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, rows, stride, prior = zlib.decompress(idat), [], width * 4, bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + [0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c][kind]) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prior = line
    return rows
for s in (16, 32, 48, 64, 128, 256):
    path = f"{root}/share/icons/hicolor/{s}x{s}/apps/{app}.png"
    assert size(path) == (s, s), f"{path} is {size(path)}"
    # The tile fills the square, its corners rounded; the ship in the game's cyan spans it.
    pixels = rgba(path)
    mid = s // 2
    for x, y in ((0, mid), (s - 1, mid), (mid, 0), (mid, s - 1)):
        assert pixels[y][x][3] == 255, f"{path}: the tile does not reach ({x}, {y})"
    assert pixels[0][0][3] == 0, f"{path}: a square corner"
    cyan = [x for row in pixels for x, (r, g, b, a) in enumerate(row) if a == 255 and g > 200 and b > 200 and r < 160]
    assert cyan and max(cyan) - min(cyan) + 1 >= 0.8 * s, f"{path}: the ship spans {len(set(cyan))} of {s} columns"
shot = f"{root}/share/doc/quorevan/screenshot.png"
assert size(shot) == (1600, 1200), f"{shot} is {size(shot)}"
PY

# Every option a program's --help names is in its manual page.
for program in quorevan quorevan-replay; do
  page=$(sed 's/\\-/-/g' "$root/share/man/man6/$program.6")
  options=$("$root/bin/$program" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
  [ -n "$options" ] || fail "$program --help names no option"
  for option in $options; do
    grep -q -- "$option\\b" <<<"$page" || fail "$program.6 lacks $option"
  done
done

cmake --build "$build" --target uninstall >/dev/null
[ -z "$(ls -A "$stage")" ] || fail "uninstall left: $(cd "$stage" && find . -mindepth 1)"
echo "installed, checked and uninstalled: ${#expected[@]} files"
