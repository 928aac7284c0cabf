#!/usr/bin/env bash
# The runner's command line, seen from outside: exit statuses, messages, outputs, and the
# golden replays compared byte for byte.
#   cli_test.sh RUNNER DATA [sanitized]   (a sanitized runner cannot run under ulimit -v)
set -uo pipefail
runner=$1
data=$2
sanitized=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Whatever a refused or failed run was given to write must be as it was: the file kept
# from before untouched, nothing new, no temporary left behind.
printf 'kept from before\n' >"$work/kept"
check_nothing_written() {
  local what=$1
  [ ! -e "$work/state.json" ] || fail "$what: ran anyway and wrote its state"
  [ "$(cat "$work/kept")" = "kept from before" ] || fail "$what: the file there before was changed"
  local stray
  stray=$(find "$work" -name '.quorevan-*' | head -1)
  [ -z "$stray" ] || fail "$what: left a temporary behind: $stray"
  rm -f "$work"/.quorevan-*
}

# expect_status STATUS INPUT DESCRIPTION PATTERN ARGS... : the status, one line on stderr
# matching PATTERN, nothing on standard output, nothing written.
expect_status() {
  local status=$1 input=$2 what=$3 pattern=$4
  shift 4
  rm -f "$work/state.json"
  timeout 60 "$runner" "$@" <"$input" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$status" ] || fail "$what: exit status $rc, expected $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: stderr is not one line: $(head -c 300 "$work/err")"
  grep -qE -- "$pattern" "$work/err" || fail "$what: stderr '$(head -c 300 "$work/err")' does not match '$pattern'"
  [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
  check_nothing_written "$what"
}
expect_bad() { expect_status 2 /dev/null "$@"; }

printf 'keys y space\nat 4 *\n' >"$work/ok.script"
printf '# fine\nkeys y\n\nat 0 space\n' >"$work/bad-frame.script"
printf 'keys y Space\n' >"$work/bad-key.script"
printf 'keys y\npress 6\n' >"$work/bad-command.script"
# Plays some frames before its bad line.
printf 'keys y space\nat 5 6\nat 40 8\nat 60 bogus\n' >"$work/late-bad.script"
mkdir "$work/folder"
ln -s state.json "$work/link.json"
s=$work/state.json

expect_bad "bad frame number" 'bad-frame.script:4: .*frame number' --state "$s" "$work/bad-frame.script"
expect_bad "bad key name" "bad-key.script:1: unknown key name 'Space'" --state "$s" "$work/bad-key.script"
expect_bad "bad command" "bad-command.script:2: unknown command 'press'" --state "$s" "$work/bad-command.script"
expect_bad "bad line after frames played" "late-bad.script:4: unknown key name 'bogus'" \
  --state "$s" --sound "$work/kept" --snap 10:"$work/a.pgm" "$work/late-bad.script"
[ ! -e "$work/a.pgm" ] || fail "a script with a bad line wrote a snapshot"
expect_bad "unknown option" "unknown option '--speed'" --speed 3 "$work/ok.script"
expect_bad "frames not a number" "--frames needs a whole number" --frames 1e3 --state "$s" "$work/ok.script"
expect_bad "frames zero" "--frames needs a whole number" --frames 0 --state "$s" "$work/ok.script"
expect_bad "snap without file" "--snap needs WHEN:FILE" --snap 12 --state "$s" "$work/ok.script"
expect_bad "snap at frame zero" "--snap needs WHEN:FILE" --snap 0:x.pgm --state "$s" "$work/ok.script"
expect_bad "missing value" "needs a value" --state
expect_bad "no script" "no script given"
expect_bad "two scripts" "one too many" "$work/ok.script" "$work/ok.script"
expect_bad "option twice" "option --state is given twice" --state "$s" --state "$work/other.json" "$work/ok.script"

# Scripts that cannot be read, or hold a line no script has.
expect_bad "unreadable script" "cannot read script .*: No such file" --state "$s" "$work/missing.script"
expect_bad "script is a folder" "cannot read script .*folder" --state "$s" "$work"
expect_status 2 "$work" "standard input is a folder" "cannot read script '-': it is a folder" --state "$s" -
expect_bad "read error" "cannot read script '/proc/self/mem': Input/output error" --state "$s" /proc/self/mem
expect_bad "endless line" "/dev/zero:1: line is longer than 1 MiB" --state "$s" /dev/zero
expect_bad "random bytes" "/dev/urandom:[0-9]+: " --state "$s" /dev/urandom
expect_status 2 "$work/late-bad.script" "bad line on standard input" "^quorevan-replay: -:4: unknown key name 'bogus'" \
  --state "$s" --sound - -
rm -f "$s"
"$runner" --state "$s" - <&- >"$work/out" 2>"$work/err"
[ $? -eq 2 ] && grep -q "cannot read script '-': standard input is closed" "$work/err" || fail "closed stdin: $(cat "$work/err")"
check_nothing_written "closed stdin"
# A line of 1 MiB is the longest there may be; the next byte makes it a bad line.
{ printf 'keys y\n#'; head -c 1048575 /dev/zero | tr '\0' x; printf '\nkeys space\n'; } >"$work/longest.script"
"$runner" --state "$s" "$work/longest.script" 2>/dev/null || fail "a line of exactly 1 MiB was refused"
rm -f "$s"
{ printf 'keys y\n#'; head -c 1048576 /dev/zero | tr '\0' x; printf '\nkeys space\n'; } >"$work/too-long.script"
expect_bad "line one byte too long" "too-long.script:2: line is longer than 1 MiB" --state "$s" "$work/too-long.script"
# A 200 MB line through a pipe is refused after its first MiB, in little memory.
{ printf 'keys y\n'; head -c 200000000 /dev/zero | tr '\0' k; } 2>/dev/null |
  (
    [ "$sanitized" = 1 ] || ulimit -v 65536
    timeout 60 "$runner" --state "$s" - >"$work/out" 2>"$work/err"
    echo $? >"$work/rc"
  )
[ "$(cat "$work/rc")" -eq 2 ] && grep -q -- "-:2: line is longer than 1 MiB" "$work/err" ||
  fail "200 MB line: status $(cat "$work/rc"), $(head -c 200 "$work/err")"
check_nothing_written "200 MB line"

# Outputs that could never be written are refused before the run, every kind alike.
for option in --state --sound --tones; do
  expect_bad "$option missing folder" "cannot write .*: no such folder" $option "$work/nowhere/x" "$work/ok.script"
  expect_bad "$option unwritable folder" "cannot write '/proc/x': " $option /proc/x "$work/ok.script"
  expect_bad "$option no name" "cannot write '': no file name" $option '' "$work/ok.script"
  expect_bad "$option a folder" "cannot write .*: it is a folder" $option "$work/folder" "$work/ok.script"
  expect_bad "$option the script" "cannot write .*: it is the script" $option "$work/ok.script" "$work/ok.script"
done
expect_bad "--snap missing folder" "cannot write .*: no such folder" --snap 3:"$work/nowhere/x.pgm" "$work/ok.script"
expect_bad "--snap unwritable folder" "cannot write '/proc/x.pgm': " --snap end:/proc/x.pgm "$work/ok.script"
expect_bad "--snap a folder" "cannot write .*: it is a folder" --snap end:"$work/folder" "$work/ok.script"

# One file named for two outputs, however it is spelled.
same_file() {
  local what=$1
  shift
  expect_bad "same file: $what" "name the same file" "$@" "$work/ok.script"
}
same_file "state and sound" --state "$s" --sound "$s"
same_file "snap and sound" --snap 10:"$work/kept" --sound "$work/kept"
same_file "two snaps" --snap 10:"$work/a.pgm" --snap end:"$work/a.pgm"
same_file "dot-dot" --state "$s" --tones "$work/folder/../state.json"
same_file "dot" --state "$work/kept" --tones "$work/./kept"
same_file "relative and absolute" --state "$s" --sound "$(realpath --relative-to=. "$work")/state.json"
same_file "a link" --state "$s" --tones "$work/link.json"
ln "$work/kept" "$work/hard-link"
same_file "a hard link" --state "$work/kept" --sound "$work/hard-link"
"$runner" --state - "$work/ok.script" 2>"$work/err" >"$work/out" </dev/null &&
  TMPDIR=/proc "$runner" --state - "$work/ok.script" 2>"$work/err" >"$work/out"
[ $? -eq 2 ] && grep -q "cannot write '-': cannot make a spool file in /proc" "$work/err" && [ ! -s "$work/out" ] ||
  fail "standard output without a spool folder: $(cat "$work/err")"
expect_bad "two outputs to standard output" "'--state -' and '--snap end:-' both go to standard output" \
  --state - --snap end:- "$work/ok.script"
"$runner" --frames 2 --state - --sound "$work/kept" "$work/ok.script" >>"$work/kept" 2>"$work/err"
[ $? -eq 2 ] && grep -q "name the same file" "$work/err" || fail "standard output sent to a named output: $(cat "$work/err")"
check_nothing_written "standard output sent to a named output"

# Failed writes: exit status 1 and the output named, for files and standard output alike.
expect_full() {
  local what=$1
  shift
  rm -f "$s"
  "$runner" "$@" >/dev/full 2>"$work/err"
  local rc=$?
  [ "$rc" -eq 1 ] || fail "$what: exit status $rc, expected 1"
  grep -q "cannot write '-': No space left on device" "$work/err" || fail "$what: $(head -c 300 "$work/err")"
}
expect_full "--state - to a full disk" --state - "$work/ok.script"
expect_full "--snap end:- to a full disk" --snap end:- "$work/ok.script"
expect_full "--tones - to a full disk" --tones - "$work/ok.script"
"$runner" --sound /dev/full --state "$s" "$work/ok.script" 2>"$work/err"
[ $? -eq 1 ] && grep -q "cannot write '/dev/full'" "$work/err" || fail "--sound /dev/full: $(cat "$work/err")"
[ ! -e "$s" ] || fail "a run whose sound could not be written still put its state in place"

# A good run: the closing line, and a script read from standard input.
printf 'keys y space\nat 3 6\n' | "$runner" --frames 5 --state "$s" - 2>"$work/err" >"$work/out"
rc=$?
[ "$rc" -eq 0 ] || fail "stdin run: exit status $rc"
[ "$(cat "$work/err")" = "frames 5, games 1, ended by frames" ] || fail "closing line: $(cat "$work/err")"
grep -q '"speed": 2' "$s" || fail "stdin run: the key at frame 3 did not act"
"$runner" --state - "$work/ok.script" 2>/dev/null | grep -q '"frames": ' || fail "--state - writes to standard output"
[ -z "$(find "$work" -name '.quorevan-*')" ] || fail "a good run left a temporary behind"
# Standard input already partly read: the script is what is left of it.
printf 'not a script line\nkeys y space\nat 3 6\n' >"$work/after-one.script"
{
  read -r _
  "$runner" --frames 5 --state "$s" - 2>/dev/null
} <"$work/after-one.script" || fail "script on standard input after a line was read"
grep -q '"speed": 2' "$s" || fail "script on standard input after a line was read: the key did not act"
"$runner" --version | grep -qE '^quorevan-replay [0-9]+\.[0-9]+' || fail "--version"

# With standard output, error or input closed, no output takes their place: the files
# hold exactly what they hold when all three are open.
game=$data/golden/long-game.script
"$runner" --frames 900 --state "$work/ref.json" --tones "$work/ref.tones" "$game" 2>/dev/null
for closed in '>&-' '2>&-' '<&-'; do
  rm -f "$work/c.json" "$work/c.tones"
  eval "\"\$runner\" --frames 900 --state \"\$work/c.json\" --tones \"\$work/c.tones\" \"\$game\" 2>/dev/null $closed"
  cmp -s "$work/ref.json" "$work/c.json" || fail "with $closed the state differs"
  cmp -s "$work/ref.tones" "$work/c.tones" || fail "with $closed the tone log differs"
done
"$runner" --frames 900 --state - "$game" 2>&- >"$work/c.json"
cmp -s "$work/ref.json" "$work/c.json" || fail "with stderr closed, --state - differs"

# An interrupted run removes its temporaries and writes nothing.
fds_open() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
printf 'keys y space\nat 3 6\n' >"$work/endless.script"  # plays millions of frames
# A snapshot at a frame it never reaches keeps such a run drawing, so it lasts long enough.
never=(--snap "999999999:$work/never.pgm")
rm -f "$s"
"$runner" --state "$s" --sound "$work/kept" "${never[@]}" "$work/endless.script" 2>/dev/null &
pid=$!
# Under way once its outputs are open.
for _ in $(seq 200); do
  [ "$(fds_open $pid)" -ge 5 ] && break
  sleep 0.02
done
kill -TERM $pid
wait $pid
rc=$?
[ "$rc" -eq 143 ] || fail "an interrupted run: exit status $rc, expected 143 (SIGTERM)"
check_nothing_written "an interrupted run"

# Outputs are written where their names lead. A descriptor (/dev/stdout, /dev/fd/N, a
# process substitution), a device or a pipe is written in place, like `-`, never renamed over.
printf 'earlier line\n' >"$work/log.txt"
"$runner" --state /dev/stdout "$work/ok.script" >>"$work/log.txt" 2>/dev/null || fail "--state /dev/stdout >>: status $?"
[ "$(head -1 "$work/log.txt")" = "earlier line" ] && grep -q '"frames": ' "$work/log.txt" ||
  fail "--state /dev/stdout appended to a log: $(head -c 200 "$work/log.txt")"
{
  echo header
  "$runner" --state /dev/stdout "$work/ok.script" 2>/dev/null
  echo footer
} >"$work/framed.txt"
[ "$(head -1 "$work/framed.txt")" = header ] && [ "$(tail -1 "$work/framed.txt")" = footer ] &&
  grep -q '"frames": ' "$work/framed.txt" || fail "--state /dev/stdout between two lines: $(head -c 200 "$work/framed.txt")"
"$runner" --state /dev/stdout "$work/ok.script" 2>"$work/err" | cat >"$work/piped.txt"
grep -q '"frames": ' "$work/piped.txt" || fail "--state /dev/stdout into a pipe: $(cat "$work/err")"
"$runner" --state >(cat >"$work/substituted.txt") "$work/ok.script" 2>"$work/err" || fail "--state >(cat): $(cat "$work/err")"
wait $!
grep -q '"frames": ' "$work/substituted.txt" || fail "--state >(cat) wrote nothing: $(cat "$work/err")"
printf 'before\n' >"$work/fd3.txt"
inode=$(stat -c %i "$work/fd3.txt")
"$runner" --sound /dev/fd/3 --state "$s" "$work/ok.script" 3>>"$work/fd3.txt" 2>"$work/err" || fail "--sound /dev/fd/3: $(cat "$work/err")"
[ "$(head -1 "$work/fd3.txt")" = before ] && [ "$(wc -l <"$work/fd3.txt")" -gt 1 ] &&
  [ "$(stat -c %i "$work/fd3.txt")" = "$inode" ] || fail "--sound /dev/fd/3 did not write through the descriptor"
rm -f "$s"
mkfifo "$work/fifo"
cat "$work/fifo" >"$work/from-fifo.txt" &
"$runner" --state "$work/fifo" "$work/ok.script" 2>"$work/err" || fail "--state FIFO: $(cat "$work/err")"
wait $!
[ -p "$work/fifo" ] && grep -q '"frames": ' "$work/from-fifo.txt" || fail "--state FIFO: the pipe was not written in place"
expect_bad "a descriptor not open" "cannot write '/dev/fd/9': " --state /dev/fd/9 "$work/ok.script"
expect_bad "/dev/stdout and -" "'--state /dev/stdout' and '--sound -' both go to standard output" \
  --state /dev/stdout --sound - "$work/ok.script"
"$runner" --state /dev/stdout "$work/ok.script" >&- 2>"$work/err"
[ $? -eq 2 ] && grep -q "cannot write '/dev/stdout': standard output is closed" "$work/err" ||
  fail "--state /dev/stdout with standard output closed: $(cat "$work/err")"

# A link loop is refused; a link to a file is written through to it.
ln -s loop-b "$work/loop-a"
ln -s loop-a "$work/loop-b"
expect_bad "a link loop" "cannot write '.*loop-a': Too many levels of symbolic links" --state "$work/loop-a" "$work/ok.script"
[ -L "$work/loop-a" ] && [ -L "$work/loop-b" ] || fail "a link loop was replaced"
printf 'old\n' >"$work/target.json"
ln -s target.json "$work/through.json"
"$runner" --state "$work/through.json" "$work/ok.script" 2>/dev/null || fail "--state through a link: status $?"
[ -L "$work/through.json" ] && grep -q '"frames": ' "$work/target.json" || fail "--state through a link replaced the link"

# Writability is the file's own, judged before the run: a read-only file is refused; a
# writable file in a folder that is not is written in place; so is a file in a sticky folder
# that is not ours to rename over. The mode of a replaced file is kept.
as_player() { "$@"; }
player_owns() { :; }
if [ "$(id -u)" -eq 0 ]; then
  # Root writes through every mode: these are a player's runs.
  as_player() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  player_owns() { chown 65534:65534 "$@"; }
  chmod 755 "$work"
fi
mkdir "$work/perm" "$work/perm/closed"
player_owns "$work/perm" "$work/perm/closed"
printf 'read only\n' >"$work/perm/ro.json"
chmod 444 "$work/perm/ro.json"
player_owns "$work/perm/ro.json"
as_player "$runner" --state "$work/perm/ro.json" "$work/ok.script" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 2 ] && [ "$(cat "$work/err")" = "quorevan-replay: cannot write '$work/perm/ro.json': Permission denied" ] ||
  fail "a read-only output: status $rc, $(cat "$work/err")"
[ "$(cat "$work/perm/ro.json")" = "read only" ] || fail "a read-only output was replaced"
printf 'writable\n' >"$work/perm/closed/w.json"
chmod 640 "$work/perm/closed/w.json"
player_owns "$work/perm/closed/w.json"
chmod 555 "$work/perm/closed"
inode=$(stat -c %i "$work/perm/closed/w.json")
as_player "$runner" --state "$work/perm/closed/w.json" "$work/ok.script" 2>"$work/err" ||
  fail "a writable file in a closed folder: status $?, $(cat "$work/err")"
grep -q '"frames": ' "$work/perm/closed/w.json" && [ "$(stat -c %i:%a "$work/perm/closed/w.json")" = "$inode:640" ] ||
  fail "a writable file in a closed folder: not written in place"
as_player "$runner" --state "$work/perm/closed/new.json" "$work/ok.script" >"$work/out" 2>"$work/err"
[ $? -eq 2 ] && grep -q "cannot write '.*new.json': Permission denied" "$work/err" ||
  fail "a new file in a closed folder: $(cat "$work/err")"
chmod 755 "$work/perm/closed"
printf 'mode\n' >"$work/perm/mode.json"
chmod 604 "$work/perm/mode.json"
player_owns "$work/perm/mode.json"
as_player "$runner" --state "$work/perm/mode.json" "$work/ok.script" 2>/dev/null || fail "a 604 output: status $?"
[ "$(stat -c %a "$work/perm/mode.json")" = 604 ] || fail "a replaced output's mode is $(stat -c %a "$work/perm/mode.json"), not 604"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 1777 "$work/sticky"
  printf 'shared\n' >"$work/sticky/shared.json"
  chmod 666 "$work/sticky/shared.json"
  inode=$(stat -c %i "$work/sticky/shared.json")
  as_player "$runner" --state "$work/sticky/shared.json" "$work/ok.script" 2>"$work/err" ||
    fail "another's writable file in a sticky folder: status $?, $(cat "$work/err")"
  grep -q '"frames": ' "$work/sticky/shared.json" && [ "$(stat -c %i:%u "$work/sticky/shared.json")" = "$inode:0" ] ||
    fail "another's writable file in a sticky folder: not written in place"
fi
rm -rf "$work/perm" "$work/sticky"
chmod 700 "$work"

# Whatever ends a run, nothing it was writing is ever seen: no temporary, however it was
# killed, and the files named as they were.
mkdir -p "$work/spool"
# (SIGINT and SIGQUIT are left out: a shell starts a job in the background with them ignored.)
# Each run starts with every signal at its default: one ignored by whatever started this test
# (nohup ignores SIGHUP) would rightly stay ignored by the runner, and the run would go on.
for sig in KILL USR1 USR2 ALRM TERM HUP; do
  rm -f "$s"
  TMPDIR=$work/spool env --default-signal "$runner" --state "$s" --sound "$work/kept" --tones - "${never[@]}" "$work/endless.script" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    [ "$(fds_open $pid)" -ge 6 ] && break
    sleep 0.02
  done
  sleep 0.3  # the logs grow meanwhile
  kill -s $sig $pid
  wait $pid
  rc=$?
  [ $rc -eq $((128 + $(kill -l $sig))) ] || fail "SIG$sig: exit status $rc"
  check_nothing_written "SIG$sig"
  [ -z "$(ls -A "$work/spool")" ] || fail "SIG$sig: left a spool file: $(ls -A "$work/spool")"
done
# More outputs than any fixed table holds.
snaps=()
for i in $(seq 1100); do snaps+=(--snap "end:$work/many-$i.pgm"); done
"$runner" "${snaps[@]}" "$work/endless.script" 2>/dev/null &
pid=$!
for _ in $(seq 500); do
  [ "$(fds_open $pid)" -ge 1100 ] && break
  sleep 0.02
done
kill -TERM $pid
wait $pid
[ -z "$(find "$work" -name 'many-*' -o -name '.quorevan-*' | head -1)" ] ||
  fail "1100 outputs and SIGTERM: left $(find "$work" -name 'many-*' -o -name '.quorevan-*' | wc -l) files"
rm -f "$work"/many-* "$work"/.quorevan-*
# A file size limit is a failed write like any other: one line, status 1, nothing left.
(
  ulimit -f 8
  "$runner" --sound "$work/limited.sound" --state "$s" "$data/golden/long-game.script"
) 2>"$work/err"
rc=$?
[ $rc -eq 1 ] && grep -q "^quorevan-replay: cannot write '$work/limited.sound': File too large$" "$work/err" ||
  fail "a file size limit: status $rc, $(head -c 300 "$work/err")"
[ ! -e "$work/limited.sound" ] && [ ! -e "$s" ] || fail "a file size limit: an output was put in place"
check_nothing_written "a file size limit"
# A signal while the outputs are put in place: they are all new or all as they were.
python3 "$(dirname "$0")/signal_in_commit.py" "$runner" "$work/ok.script" "$work" || fail "a signal while the outputs are put in place"

# Names in messages are shown without their control bytes.
expect_bad "a name with control bytes" "cannot write '.*nowhere/\\\\x1b\\]0;T\\\\x07': no such folder" \
  --state "$work/nowhere/"$'\e]0;T\a' "$work/ok.script"
grep -q $'\e' "$work/err" && fail "a control byte reached the terminal"

# A snapshot of a frame the run never reaches is not written.
"$runner" --frames 3 --snap 9:"$work/never.pgm" "$work/ok.script" 2>/dev/null
[ ! -e "$work/never.pgm" ] || fail "snapshot of a frame never run was written"

# A long script is read as the run goes: in a file or through a pipe, 12 MB play in 64 MB.
{
  printf 'keys y space\nat 2 *\n'
  seq 3 1000000 | sed 's/^/at /; s/$/ 5/'
} >"$work/long.script"
for how in file pipe; do
  (
    [ "$sanitized" = 1 ] || ulimit -v 65536
    if [ $how = file ]; then
      "$runner" --sound "$work/long.sound" "$work/long.script"
    else
      "$runner" --sound "$work/long.sound" - <"$work/long.script"
    fi
  ) 2>"$work/err"
  [ "$(cat "$work/err")" = "frames 2, games 1, ended by script" ] || fail "12 MB script from a $how: $(head -c 300 "$work/err")"
  # Each 5 at the game-over screen beeps.
  [ "$(grep -c '^800 128$' "$work/long.sound")" -eq 999998 ] || fail "12 MB script from a $how: not every key arrived"
done

# A snapshot named .png is the same picture in the colours a window shows: palette 1 in
# colour, the greys in grey (the second game of this one).
here=$(dirname "$0")
"$runner" --snap 1200:"$work/c.png" --snap 1200:"$work/c.pgm" --snap 2450:"$work/g.png" --snap 2450:"$work/g.pgm" \
  "$game" 2>/dev/null || fail "snapshots as PNG"
python3 "$here/png_matches_pgm.py" "$work/c.png" "$work/c.pgm" 000000,55FFFF,FF55FF,FFFFFF || fail "colour PNG"
python3 "$here/png_matches_pgm.py" "$work/g.png" "$work/g.pgm" 000000,CCCCCC,888888,FFFFFF || fail "grey PNG"
ln -s /dev/full "$work/full.png"
"$runner" --snap 3:"$work/full.png" "$work/ok.script" 2>"$work/err"
[ $? -eq 1 ] && grep -q "cannot write '.*full.png': No space left" "$work/err" || fail "a PNG to a full disk: $(cat "$work/err")"
expect_bad "PNG into a missing folder" "cannot write .*: no such folder" --snap 3:"$work/nowhere/x.png" "$work/ok.script"

# --verify: a line on standard output for each game that ends in the script, the rating the
# game-over screen shows for its score; the runner's closing line stays on stderr.
verify_cases=(
  'keys y space\nat 4 *\n|game 1: score 0, sectors 0, rating ----- SPACE CADET -----|frames 4, games 1, ended by script'
  'keys y space\nat 4 *\nkeys return y space\nat 9 *\nkeys x\n|game 1: score 0, sectors 0, rating ----- SPACE CADET -----\ngame 2: score 0, sectors 0, rating ----- SPACE CADET -----|frames 9, games 2, ended by leave'
  'keys y space\nat 4 6\nend 30\n||frames 30, games 1, ended by frames'
  'keys y space\nat 4 6\nat 9 *\n|game 1: score 0, sectors 0, rating ----- SPACE CADET -----|frames 9, games 1, ended by script'
  'keys y\n||frames 0, games 0, ended by script'
)
for c in "${verify_cases[@]}"; do
  IFS='|' read -r script want closing <<<"$c"
  printf "$script" >"$work/verify.script"
  "$runner" --verify "$work/verify.script" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "--verify $script: exit status $rc"
  [ "$(cat "$work/out")" = "$(printf "$want")" ] || fail "--verify $script: printed '$(cat "$work/out")'"
  [ "$(cat "$work/err")" = "$closing" ] || fail "--verify $script: closing line '$(cat "$work/err")'"
done
# A game that ends on the last frame a limit lets run still ended.
printf 'keys y space\nat 40 *\n' >"$work/verify.script"
[ "$("$runner" --frames 40 --verify "$work/verify.script" 2>/dev/null)" = "game 1: score 0, sectors 0, rating ----- SPACE CADET -----" ] ||
  fail "--verify of a game ending at the frame limit"
[ -z "$("$runner" --frames 39 --verify "$work/verify.script" 2>/dev/null)" ] || fail "--verify of a game cut short"
# A long game of a real score, and a short one after it; with other outputs beside it.
"$runner" --verify --state "$work/verify.json" "$data/golden/late-game.script" >"$work/out" 2>/dev/null ||
  fail "--verify with --state"
[ "$(cat "$work/out")" = "$(printf 'game 1: score 233, sectors 92, rating SPACE PILOT THIRD CLASS\ngame 2: score 0, sectors 0, rating ----- SPACE CADET -----')" ] ||
  fail "--verify of the late game: $(cat "$work/out")"
cmp -s "$work/verify.json" "$data/golden/late-game.state.json" || fail "--verify changed the state"
expect_bad "--verify of a bad script" "bad-key.script:1: unknown key name 'Space'" --verify "$work/bad-key.script"
expect_bad "--verify of a bad line after a game" "late-bad.script:4: unknown key name 'bogus'" \
  --verify "$work/late-bad.script"
expect_bad "--verify and another output on standard output" "'--verify' and '--state -' both go to standard output" \
  --verify --state - "$work/ok.script"
expect_bad "two scripts without --verify" "only one script can be given" --state "$s" "$work/ok.script" "$work/ok.script"
expect_full "--verify to a full disk" --verify "$work/ok.script"
"$runner" --verify "$work/ok.script" >&- 2>"$work/err"
[ $? -eq 2 ] && grep -q "cannot write '-': standard output is closed" "$work/err" || fail "--verify with stdout closed: $(cat "$work/err")"
"$runner" --help | grep -q -- '--verify  print a line for each game' || fail "--help says nothing of --verify"

# --verify of many scripts: each line is the script's name, ': ' and what --verify of it alone
# prints (its game lines, or its one line of error without the program's name); a bad script
# does not stop the others; the status is 2 when one was not whole; the order is the one given,
# on any number of threads, from the command line or from names on standard input.
printf 'keys y space\nat 4 *\nkeys return y space\nat 9 *\nkeys x\n' >"$work/two-games.script"
# A bad line after the run's end, which playing never reaches; a device that never ends.
printf 'keys y space\nat 4 *\nkeys return y space\nat 9 *\nkeys x\nat 20 bogus\n' >"$work/bad-after-end.script"
batch=("$data/golden/late-game.script" "$work/ok.script" "$work/missing.script" "$work/bad-key.script"
  "$work/late-bad.script" "$work/folder" "$work/two-games.script" "$data/golden/long-game.script"
  "$work/bad-after-end.script" /dev/zero)
: >"$work/batch.want"
for f in "${batch[@]}"; do
  if "$runner" --verify "$f" >"$work/one" 2>"$work/one.err"; then
    sed "s|^|$f: |" "$work/one" >>"$work/batch.want"
  else
    sed "s|^quorevan-replay: |$f: |" "$work/one.err" >>"$work/batch.want"
  fi
done
[ "$(wc -l <"$work/batch.want")" -eq 13 ] || fail "the batch's expected lines: $(cat "$work/batch.want")"
for jobs in 1 3 8; do
  "$runner" --jobs "$jobs" --verify "${batch[@]}" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "--verify of a batch with bad scripts, $jobs jobs: exit status $rc"
  cmp -s "$work/out" "$work/batch.want" || fail "--verify of a batch, $jobs jobs: $(diff "$work/batch.want" "$work/out" | head -5)"
  [ "$(cat "$work/err")" = "files 10, games 7, bad 6" ] || fail "--verify of a batch: closing line '$(cat "$work/err")'"
  printf '%s\n' "${batch[@]}" | sed '3s/$/\r/;4s/^/\n/' | "$runner" --verify - --jobs "$jobs" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 2 ] && cmp -s "$work/out" "$work/batch.want" ||
    fail "--verify - of names on standard input, $jobs jobs: status $rc, $(diff "$work/batch.want" "$work/out" | head -5)"
done
"$runner" --verify "$work/ok.script" "$data/golden/late-game.script" --frames 4 >"$work/out" 2>"$work/err" ||
  fail "--verify of a whole batch: exit status $?"
[ "$(cat "$work/out")" = "$work/ok.script: game 1: score 0, sectors 0, rating ----- SPACE CADET -----" ] &&
  [ "$(cat "$work/err")" = "files 2, games 1, bad 0" ] || fail "--verify of a batch with --frames: $(cat "$work/out" "$work/err")"
printf '%s\n' "$work/ok.script" - | "$runner" --verify - >"$work/out" 2>/dev/null
[ $? -eq 2 ] && grep -qx -- "-: cannot read script '-': standard input is not a script here" "$work/out" ||
  fail "--verify - naming standard input: $(cat "$work/out")"
expect_bad "--verify of a batch with --state" "--state is for one script" --verify --state "$s" "$work/ok.script" "$work/ok.script"
expect_bad "--verify of a batch with --snap" "--snap is for one script" --snap end:"$work/x.pgm" --verify - 
expect_bad "--verify of '-' among others" "'-' reads the names of the scripts from standard input" --verify "$work/ok.script" -
expect_bad "--jobs 0" "--jobs needs a whole number from 1 to 1024, not '0'" --jobs 0 --verify "$work/ok.script" "$work/ok.script"
expect_bad "--jobs too many" "--jobs needs a whole number from 1 to 1024" --jobs 1025 --verify "$work/ok.script" "$work/ok.script"
"$runner" --verify - <&- >"$work/out" 2>"$work/err"
[ $? -eq 2 ] && [ ! -s "$work/out" ] && grep -qx "quorevan-replay: cannot read the names of the scripts: standard input is closed" "$work/err" ||
  fail "--verify - with standard input closed: $(cat "$work/err")"
expect_full "--verify of a batch to a full disk" --verify "$work/ok.script" "$work/ok.script"

# Golden replays: same script, same output, byte for byte.
for script in "$data"/golden/*.script; do
  base=${script%.script}
  name=$(basename "$base")
  read -r -a snaps < <(sed -n 's/^# snaps: //p' "$script")
  args=()
  for when in "${snaps[@]}"; do args+=(--snap "$when:$work/$name.$when.pgm"); done
  "$runner" --state "$work/$name.state.json" --sound "$work/$name.sound" --tones "$work/$name.tones" "${args[@]}" \
    "$script" 2>"$work/$name.closing"
  for out in state.json sound tones closing; do
    cmp -s "$base.$out" "$work/$name.$out" || fail "$name: $out differs from the golden file"
  done
  for when in "${snaps[@]}"; do
    cmp -s "$base.$when.pgm" "$work/$name.$when.pgm" || fail "$name: snapshot $when differs from the golden file"
  done
  # With no snapshot nothing is drawn, and with no log the speaker keeps no time: the same game.
  "$runner" --state "$work/$name.state.json" --sound "$work/$name.sound" --tones "$work/$name.tones" \
    "$script" 2>"$work/$name.closing"
  for out in state.json sound tones closing; do
    cmp -s "$base.$out" "$work/$name.$out" || fail "$name, blind: $out differs from the golden file"
  done
  "$runner" --state "$work/$name.state.json" "$script" 2>"$work/$name.closing"
  for out in state.json closing; do
    cmp -s "$base.$out" "$work/$name.$out" || fail "$name, blind and unheard: $out differs from the golden file"
  done
  rm -f "$work/$name".*.pgm
  "$runner" --state "$work/$name.state.json" "${args[@]}" "$script" 2>"$work/$name.closing"
  cmp -s "$base.state.json" "$work/$name.state.json" || fail "$name, unheard: the state differs from the golden file"
  for when in "${snaps[@]}"; do
    cmp -s "$base.$when.pgm" "$work/$name.$when.pgm" || fail "$name, unheard: snapshot $when differs from the golden file"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all runner command-line checks passed"
