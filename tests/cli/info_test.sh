#!/usr/bin/env bash
# --help and --version of a program: their text and status 0, or status 1 and one line
# naming standard output when the text cannot be written.
#   info_test.sh PROGRAM
set -uo pipefail
program=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for info in --help --version; do
  "$program" $info >/dev/null 2>"$err" || fail "$info: exit status $?"
  [ "$("$program" $info 2>/dev/null | wc -c)" -gt 0 ] || fail "$info wrote nothing"
  for to in /dev/full closed; do
    if [ $to = closed ]; then "$program" $info >&- 2>"$err"; else "$program" $info >$to 2>"$err"; fi
    rc=$?
    [ $rc -eq 1 ] || fail "$info to $to: exit status $rc, expected 1"
    [ "$(wc -l <"$err")" -eq 1 ] && grep -q "cannot write '-'" "$err" || fail "$info to $to: $(cat "$err")"
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "help and version checks of $(basename "$program") passed"
