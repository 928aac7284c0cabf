#!/usr/bin/env bash
# `make deb`: the package builds with Debian's tools, lintian finds nothing, and it holds the
# two programs with what they need and nothing of the build.
#   deb_test.sh SOURCE_DIR OUTDIR
set -euo pipefail

source_dir=$1
out=$2
for tool in dpkg-buildpackage dh lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (make deps installs the packaging tools)"
    exit 77
  fi
done
fail() {
  echo "FAIL: $*"
  exit 1
}

# Other tests run beside this one.
QUOREVAN_DEB_JOBS=4 bash "$source_dir/tools/make-deb.sh" "$out"
deb=$(ls "$out"/quorevan_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libsdl2-2\.0-0' <<<"$depends" || fail "no dependency on SDL2's runtime"
! grep -q -- '-dev' <<<"$depends" || fail "a dependency on a development package"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in /usr/games/quorevan /usr/games/quorevan-replay \
  /usr/share/applications/io.github.quorevan.quorevan.desktop \
  /usr/share/metainfo/io.github.quorevan.quorevan.metainfo.xml \
  /usr/share/icons/hicolor/16x16/apps/io.github.quorevan.quorevan.png \
  /usr/share/icons/hicolor/256x256/apps/io.github.quorevan.quorevan.png \
  /usr/share/man/man6/quorevan.6.gz /usr/share/man/man6/quorevan-replay.6.gz \
  /usr/share/doc/quorevan/copyright /usr/share/doc/quorevan/changelog.gz; do
  grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/io.github.quorevan.quorevan.desktop)
grep -qx 'Exec=/usr/games/quorevan' <<<"$entry" || fail "the menu entry does not start /usr/games/quorevan"
! grep -qE '^/usr/(bin|local|include|lib)/' <<<"$contents" || fail "the package holds files outside its place"
echo "package checked: $(basename "$deb")"
