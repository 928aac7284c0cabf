#!/usr/bin/env bash
# Builds the runner for another machine with its cross preset, into a folder of its own.
# Status 77 with one line when that machine's cross compiler is not installed.
#   build_runner.sh MACHINE SOURCE_DIR BINARY_DIR    (MACHINE: i386 or aarch64)
set -euo pipefail
machine=$1
source_dir=$2
binary_dir=$3

case "$machine" in
  i386) compiler=i686-linux-gnu-g++ package=g++-i686-linux-gnu ;;
  aarch64) compiler=aarch64-linux-gnu-g++ package=g++-aarch64-linux-gnu ;;
  *)
    echo "build_runner.sh: unknown machine '$machine' (i386 or aarch64)" >&2
    exit 2
    ;;
esac
# A runner left from an earlier build must not stand in for one that cannot be built now.
rm -f "$binary_dir/quorevan-replay"
if ! command -v "$compiler" >/dev/null; then
  echo "SKIP: $compiler is not installed (make deps installs $package)"
  exit 77
fi
cd "$source_dir"
cmake --preset "cross-$machine" -B "$binary_dir" >/dev/null
cmake --build "$binary_dir" --target quorevan-replay
