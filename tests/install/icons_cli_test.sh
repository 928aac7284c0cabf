#!/usr/bin/env bash
# quorevan-icons: a good run writes a PNG; bad arguments or input get one line, status 2 and
# no file, half-written or whole.
#   icons_cli_test.sh QUOREVAN_ICONS QUOREVAN_REPLAY
set -euo pipefail
icons=$1
replay=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

"$icons" icon 48 "$work/48.png" || fail "the 48 px icon"
[ "$(head -c 8 "$work/48.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG"
"$icons" maskable 192 "$work/m192.png" || fail "the 192 px maskable icon"
[ "$(head -c 8 "$work/m192.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no maskable PNG"
printf 'keys y space\n' >"$work/run.script"
"$replay" --frames 3 --snap "3:$work/shot.pgm" "$work/run.script" 2>/dev/null
"$icons" screen "$work/shot.pgm" "$work/shot.png" || fail "the screenshot"

printf 'P5 320 200 3\n' >"$work/short.pgm"
head -c 64000 /dev/zero | tr '\0' '\7' | cat <(printf 'P5 320 200 3\n') - >"$work/colour7.pgm"
# arguments | what the one line says
cases=(
  "icon 15 $work/out.png|icon SIZE needs a whole number from 16 to 1024"
  "icon 64px $work/out.png|icon SIZE needs a whole number"
  "maskable 2000 $work/out.png|icon SIZE needs a whole number from 16 to 1024"
  "icon 64 $work/missing/out.png|cannot write"
  "screen $work/none.pgm $work/out.png|cannot read"
  "screen $work/short.pgm $work/out.png|cannot read"
  "screen $work/colour7.pgm $work/out.png|cannot read"
  "draw 64 $work/out.png|unknown command 'draw'"
  "icon 64|usage: quorevan-icons"
)
for c in "${cases[@]}"; do
  args=${c%%|*}
  want=${c#*|}
  status=0
  # shellcheck disable=SC2086
  "$icons" $args 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "$args: status $status, not 2"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: not one line: $(cat "$work/err")"
  grep -qF -- "$want" "$work/err" || fail "$args: '$(cat "$work/err")' does not say '$want'"
  [ -z "$(find "$work" -name 'out.png*')" ] || fail "$args: left a file"
done
echo "checked ${#cases[@]} refusals"
