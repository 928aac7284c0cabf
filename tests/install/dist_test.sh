#!/usr/bin/env bash
# `make dist`'s source tarball is a project of its own: unpacked into an empty folder it
# configures, builds and passes its tests (all but those of a display, a browser, another
# machine or Windows), with nothing of this tree's builds.
#   dist_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail

source_dir=$1
work=$2
# The tarball's own copy of this test has nothing to add.
if [ -n "${QUOREVAN_DIST_TEST:-}" ]; then
  echo "SKIP: inside the tarball's own tests"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/dist" "$work/empty"
bash "$source_dir/tools/make-dist.sh" --source "$work/dist"
tarball=$(ls "$work"/dist/quorevan-*.tar.gz)
(cd "$work/dist" && sha256sum -c SHA256SUMS)
tar -C "$work/empty" -xzf "$tarball"
tree=$(ls -d "$work"/empty/quorevan-*)
if [ -e "$tree/build" ] || [ -e "$tree/.git" ]; then
  echo "FAIL: the tarball holds a build or the repository"
  exit 1
fi
jobs=${QUOREVAN_DIST_JOBS:-4}
# The unpacked tree is no clone, even inside this one's build folder: git looks no higher.
export GIT_CEILING_DIRECTORIES="$work/empty"
cd "$tree"
cmake --preset default >"$work/configure.log"
if ! cmake --build --preset default -j "$jobs" >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log"
  echo "FAIL: the tarball does not build (all of it in $work/build.log)"
  exit 1
fi
QUOREVAN_DIST_TEST=1 ctest --test-dir build -LE "e2e|web|cross|windows" -j "$jobs" --output-on-failure \
  >"$work/test.log" 2>&1 || {
  grep -E "tests passed|Failed|\*\*\*" "$work/test.log" | tail -n 20
  echo "FAIL: the tarball's tests fail (all of it in $work/test.log)"
  exit 1
}
grep -E "tests passed" "$work/test.log"
rm -rf "$work"
