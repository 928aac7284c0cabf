#!/usr/bin/env bash
# Builds the Debian package of the two programs with Debian's own tools, from a copy of the
# source tree (dpkg-buildpackage writes beside the tree it builds), then checks it with lintian.
#   tools/make-deb.sh OUTDIR     the package lands in OUTDIR, its build under OUTDIR/deb
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: tools/make-deb.sh OUTDIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-buildpackage dh lintian dpkg-parsechangelog; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-deb: $tool is missing (make deps-deb installs the packaging tools)" >&2
    exit 2
  fi
done

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
cmake_version=$(sed -n 's/^project(quorevan VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
if [ "$version" != "$cmake_version" ]; then
  echo "make-deb: debian/changelog is at $version but CMakeLists.txt at $cmake_version" >&2
  exit 1
fi

mkdir -p "$1"
out=$(cd "$1" && pwd)
work="$out/deb"
tree="$work/quorevan-$version"
rm -rf "$work"
mkdir -p "$tree"

# The tree as it stands, without builds or anything git ignores.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      if [ -e "$file" ]; then printf '%s\0' "$file"; fi
    done | xargs -0 cp --parents -t "$tree")
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$tree" -xf -
fi

(cd "$tree" && DEB_BUILD_OPTIONS="parallel=${QUOREVAN_DEB_JOBS:-8}" dpkg-buildpackage -b -us -uc) > "$work/build.log" 2>&1 || {
  tail -n 30 "$work/build.log" >&2
  echo "make-deb: the package build failed (the whole log: $work/build.log)" >&2
  exit 1
}

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="quorevan_${version}_${arch}.deb"
# lintian warns on its own that it runs as root; only its findings matter.
if ! lintian --fail-on error,warning "$work/quorevan_${version}_${arch}.changes" 2> >(grep -v 'running with root' >&2); then
  echo "make-deb: lintian found faults in $deb" >&2
  exit 1
fi
mv "$work/$deb" "$out/$deb"
echo "make-deb: $out/$deb (lintian: no errors or warnings)"
