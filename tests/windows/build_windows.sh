#!/usr/bin/env bash
# Builds the Windows programs with the windows preset into a folder of their own, the
# libraries for Windows first where the cache has none (tools/windows-libs.sh), and readies a
# Wine prefix beside them to run them in. Status 77 with one line when MinGW-w64 or Wine is
# not installed.
#   build_windows.sh SOURCE_DIR BINARY_DIR WINE_PREFIX ICON_TOOL TARGET...
set -euo pipefail
source_dir=$1
binary_dir=$2
prefix=$3
icon_tool=$4
shift 4

# Programs left from an earlier build must not stand in for ones that cannot be built now.
for target in "$@"; do rm -f "$binary_dir/$target.exe"; done
for tool in x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine dpkg-source:dpkg-dev; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIP: ${tool%%:*} is not installed (make deps-windows installs ${tool#*:})"
    exit 77
  fi
done
libraries=$(bash "$source_dir/tools/windows-libs.sh" | tail -n 1)
cmake -S "$source_dir" --preset windows -B "$binary_dir" -DQUOREVAN_WINDOWS_LIBS="$libraries" \
  -DQUOREVAN_ICON_TOOL="$icon_tool" >/dev/null
cmake --build "$binary_dir" --target "$@"
# Wine links the prefix's Pictures, Desktop and Documents to the home it is made in: a home of
# its own, so what the tests save there stays in the build tree.
if [ ! -e "$prefix/system.reg" ]; then
  echo "making the Wine prefix $prefix"
  rm -rf "$prefix" "$prefix-home"
  mkdir -p "$prefix-home"
  HOME="$prefix-home" XDG_CONFIG_HOME="$prefix-home/.config" WINEPREFIX=$prefix wineboot --init >/dev/null 2>&1 || true
  HOME="$prefix-home" WINEPREFIX=$prefix wineserver --wait || true
fi
