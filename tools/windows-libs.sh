#!/usr/bin/env bash
# Builds zlib, libpng and SDL2 for 64-bit Windows with MinGW-w64, from Debian's own source
# packages, as static libraries, once: into a folder of the cache keyed by the three source
# versions, which a later clone finds and uses as it is. Prints that folder on its last line.
#   tools/windows-libs.sh
# The sources come with `apt-get source` from the archive this machine already installs from:
# a deb-src entry for it is added where there is none (as root, or through sudo).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$source_dir/cmake/toolchains/windows-x64.cmake"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorevan"
packages=(zlib libpng1.6 libsdl2)

for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows-libs: $tool is missing (make deps-windows installs it)" >&2
    exit 2
  fi
done

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

# The versions apt-get source would fetch: the .dsc each names.
versions() {
  { apt-get source --print-uris "${packages[@]}" 2>/dev/null || true; } | sed -n "s/^'[^']*' \([^ ]*\)\.dsc .*/\1/p"
}

# A deb-src entry beside each deb entry of Debian's archive (an address with "debian" in it),
# in a file of our own: the same addresses, suites, components and key.
add_sources() {
  local list=/etc/apt/sources.list.d/quorevan-sources.sources
  local entries
  entries=$(
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] && [ "$file" != "$list" ] || continue
      # Stanzas are separated by blank lines; keep those of type deb.
      awk -v RS= -v ORS='\n\n' '/(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/' "$file" | awk -v RS= -v ORS='\n\n' \
        '{ gsub(/Types:[^\n]*/, "Types: deb-src"); gsub(/\n#[^\n]*/, ""); print }'
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$file" ] || continue
      sed -n 's/^deb \(.*debian.*\)/Types: deb-src\nURIs-line: \1\n/p' "$file"
    done
  )
  # One-line entries become stanzas: the options in brackets are dropped, the rest split.
  entries=$(printf '%s\n' "$entries" | awk '
    /^URIs-line: / {
      sub(/^URIs-line: /, ""); sub(/\[[^]]*\] */, "")
      n = split($0, w, " ")
      printf "URIs: %s\nSuites: %s\nComponents:", w[1], w[2]
      for (i = 3; i <= n; i++) printf " %s", w[i]
      printf "\n"; next
    }
    { print }')
  if [ -z "$(printf '%s' "$entries" | tr -d '[:space:]')" ]; then
    echo "windows-libs: no deb entry in /etc/apt to take a deb-src entry from" >&2
    exit 1
  fi
  echo "windows-libs: adding the source entries of the archive in $list" >&2
  printf '# Added by QUOREVAN'"'"'s tools/windows-libs.sh for apt-get source.\n%s\n' "$entries" |
    "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update -qq >&2
}

found=$(versions)
if [ "$(printf '%s\n' "$found" | grep -c .)" -ne ${#packages[@]} ]; then
  add_sources
  found=$(versions)
fi
if [ "$(printf '%s\n' "$found" | grep -c .)" -ne ${#packages[@]} ]; then
  echo "windows-libs: apt-get source finds no ${packages[*]} in this machine's archive" >&2
  exit 1
fi
key=$(printf '%s\n' "$found" | sed 's/^libsdl2_/sdl2-/; s/^libpng1\.6_/png-/; s/^zlib_/zlib-/' | tr '\n:' '_.' | sed 's/_$//')
prefix="$cache/windows-$key"

if [ -e "$prefix/.built" ]; then
  echo "windows-libs: using $prefix" >&2
  echo "$prefix"
  exit 0
fi

# Built beside where they go, and moved there whole once all three are in.
mkdir -p "$cache"
work=$(mktemp -d "$cache/building.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage"
log="$work/build.log"
jobs=$(nproc)
started=$(date +%s)

step() {
  echo "windows-libs: $1" >&2
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "windows-libs: that failed; the last lines of its output:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

cmake_build() {
  local name=$1
  shift
  step "building $name" cmake -S "$work/src/$name" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUOREVAN_WINDOWS_LIBS="$stage" -DCMAKE_INSTALL_PREFIX="$stage" "$@"
  step "installing $name" cmake --build "$work/build-$name" --target install -j "$jobs"
}

mkdir -p "$work/src"
(cd "$work/src" && step "fetching the sources of ${packages[*]}" apt-get source -qq "${packages[@]}")
for name in zlib libpng1.6 libsdl2; do
  folder=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "${name%1.6}*" | head -n 1)
  mv "$folder" "$work/src/$name"
done

# zlib's own configure gives the plain libz.a that libpng and the toolchain find (its CMake
# build names the static library otherwise on Windows).
(cd "$work/src/zlib" && step "configuring zlib" env CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
  ./configure --static --prefix="$stage")
step "building zlib" make -C "$work/src/zlib" -j "$jobs" install

cmake_build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$stage" -DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include"
cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_INSTALL_DOCS=ON

echo "${found//$'\n'/ }" >"$stage/.built"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "windows-libs: built in $(($(date +%s) - started)) s into $prefix" >&2
echo "$prefix"
