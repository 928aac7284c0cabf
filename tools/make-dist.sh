#!/usr/bin/env bash
# A release: the source tarball, the Debian package, the Windows zip and the web page as a zip,
# with their SHA-256 sums, in OUTDIR. What the others are built from is the tree as it stands.
#   tools/make-dist.sh OUTDIR            all four (after make deb, make windows and make web)
#   tools/make-dist.sh --source OUTDIR   the source tarball alone
set -euo pipefail

source_only=false
if [ "${1:-}" = --source ]; then
  source_only=true
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: tools/make-dist.sh [--source] OUTDIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(quorevan VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name="quorevan-$version"
mkdir -p "$1"
out=$(cd "$1" && pwd)

# The source: what git tracks and does not ignore, as it stands (or, outside a clone, the tree
# without its builds), under one folder, owned by no one in particular and dated as the last
# commit, so the same tree gives the same tarball.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/$name"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      if [ -e "$file" ]; then printf '%s\0' "$file"; fi
    done | xargs -0 cp -P --parents -t "$work/$name")
  stamp=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$work/$name" -xf -
  stamp=$(date +%s)
fi
rm -rf "$work/$name/tests/web/node_modules"
tarball="$name.tar.gz"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" -cf - "$name" |
  gzip -9n >"$out/$tarball.part"
mv "$out/$tarball.part" "$out/$tarball"
made=("$tarball")

if ! "$source_only"; then
  arch=$(dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null || echo amd64)
  deb="$source_dir/build/quorevan_${version}_${arch}.deb"
  zip="$source_dir/build/windows/quorevan-windows-x64.zip"
  web="$source_dir/build/web"
  for needed in "$deb:make deb" "$zip:make windows" "$web/index.html:make web"; do
    if [ ! -e "${needed%%:*}" ]; then
      echo "make-dist: ${needed%%:*} is missing (${needed#*:} makes it)" >&2
      exit 1
    fi
  done
  cp "$deb" "$out/"
  cp "$zip" "$out/quorevan-$version-windows-x64.zip"
  # The page as a static folder, zipped: what a web host serves.
  rm -f "$out/quorevan-$version-web.zip"
  (cd "$web/.." && zip -q -r -X "$out/quorevan-$version-web.zip" "$(basename "$web")")
  made+=("$(basename "$deb")" "quorevan-$version-windows-x64.zip" "quorevan-$version-web.zip")
fi

(cd "$out" && sha256sum "${made[@]}" >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
echo "make-dist: ${made[*]} and SHA256SUMS in $out"
