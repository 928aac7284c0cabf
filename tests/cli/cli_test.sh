#!/usr/bin/env bash
# The runner's command line, seen from outside: exit statuses, messages, outputs, and the
# golden replays compared byte for byte.
set -uo pipefail
runner=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_bad DESCRIPTION PATTERN ARGS... : exit 2, one line on stderr matching PATTERN, nothing else.
expect_bad() {
  local what=$1 pattern=$2
  shift 2
  rm -f "$work/state.json"
  "$runner" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq 2 ] || fail "$what: exit status $rc, expected 2"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$work/err")"
  grep -qE -- "$pattern" "$work/err" || fail "$what: stderr '$(cat "$work/err")' does not match '$pattern'"
  [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
  [ ! -e "$work/state.json" ] || fail "$what: ran anyway and wrote its state"
}

printf 'keys y space\n' >"$work/ok.script"
printf '# fine\nkeys y\n\nat 0 space\n' >"$work/bad-frame.script"
printf 'keys y Space\n' >"$work/bad-key.script"
printf 'keys y\npress 6\n' >"$work/bad-command.script"

expect_bad "bad frame number" 'bad-frame.script:4: .*frame number' --state "$work/state.json" "$work/bad-frame.script"
expect_bad "bad key name" "bad-key.script:1: unknown key name 'Space'" --state "$work/state.json" "$work/bad-key.script"
expect_bad "bad command" "bad-command.script:2: unknown command 'press'" --state "$work/state.json" "$work/bad-command.script"
expect_bad "unknown option" "unknown option '--speed'" --speed 3 "$work/ok.script"
expect_bad "frames not a number" "--frames needs a whole number" --frames 1e3 --state "$work/state.json" "$work/ok.script"
expect_bad "frames zero" "--frames needs a whole number" --frames 0 --state "$work/state.json" "$work/ok.script"
expect_bad "snap without file" "--snap needs WHEN:FILE" --snap 12 --state "$work/state.json" "$work/ok.script"
expect_bad "snap at frame zero" "--snap needs WHEN:FILE" --snap 0:x.pgm --state "$work/state.json" "$work/ok.script"
expect_bad "missing value" "needs a value" --state
expect_bad "no script" "no script given"
expect_bad "unreadable script" "cannot read script" --state "$work/state.json" "$work/missing.script"
expect_bad "script is a folder" "cannot read script .*folder" --state "$work/state.json" "$work"
expect_bad "output folder missing" "cannot write .*no such folder" --state "$work/nowhere/state.json" "$work/ok.script"
expect_bad "two scripts" "one too many" "$work/ok.script" "$work/ok.script"

# A good run: the closing line, and a script read from standard input.
printf 'keys y space\nat 3 6\n' | "$runner" --frames 5 --state "$work/state.json" - 2>"$work/err" >"$work/out"
rc=$?
[ "$rc" -eq 0 ] || fail "stdin run: exit status $rc"
[ "$(cat "$work/err")" = "frames 5, games 1, ended by frames" ] || fail "closing line: $(cat "$work/err")"
grep -q '"speed": 2' "$work/state.json" || fail "stdin run: the key at frame 3 did not act"
"$runner" --state - "$work/ok.script" 2>/dev/null | grep -q '"frames": ' || fail "--state - writes to standard output"

# A snapshot of a frame the run never reaches is not written.
"$runner" --frames 3 --snap 9:"$work/never.pgm" "$work/ok.script" 2>/dev/null
[ ! -e "$work/never.pgm" ] || fail "snapshot of a frame never run was written"

# Golden replays: same script, same output, byte for byte.
for script in "$data"/golden/*.script; do
  base=${script%.script}
  name=$(basename "$base")
  read -r -a snaps < <(sed -n 's/^# snaps: //p' "$script")
  args=()
  for when in "${snaps[@]}"; do args+=(--snap "$when:$work/$name.$when.pgm"); done
  "$runner" --state "$work/$name.state.json" --sound "$work/$name.sound" "${args[@]}" "$script" 2>"$work/$name.closing"
  for out in state.json sound closing; do
    cmp -s "$base.$out" "$work/$name.$out" || fail "$name: $out differs from the golden file"
  done
  for when in "${snaps[@]}"; do
    cmp -s "$base.$when.pgm" "$work/$name.$when.pgm" || fail "$name: snapshot $when differs from the golden file"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all runner command-line checks passed"
