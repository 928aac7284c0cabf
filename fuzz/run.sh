#!/usr/bin/env bash
# Fuzzes each target (the script reader, the whole program, the hall of fame's index, the
# settings file) for the given seconds (60 when none is given), from the seeds kept
# here and whatever earlier runs found. Then every script the script fuzzer kept goes to
# the runner, which must play it (status 0 and its closing line) or refuse it with one line
# that names the bad line (status 2). Fails on any crash, hang or sanitizer report.
set -uo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build-fuzz/fuzz
work=$build/runs
mkdir -p "$work"
failures=0

for target in script play fame settings; do
  corpus=$work/corpus-$target
  mkdir -p "$corpus"
  log=$work/$target.log
  echo "fuzzing $target for ${seconds}s"
  if "$build/quorevan-fuzz-$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$target-" -print_final_stats=1 "$corpus" "$here/seeds/$target" >"$log" 2>&1; then
    grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$log" \
      | sed 's/^/  /'
    echo "  corpus: $(find "$corpus" -type f | wc -l) inputs"
  else
    echo "FAIL: the $target fuzzer stopped on a fault; the input is kept as $work/$target-*"
    tail -n 40 "$log"
    failures=$((failures + 1))
  fi
done

# One script through the runner; prints a line for each thing wrong with what it did.
check_script() {
  local script=$1 err
  err=$(mktemp)
  timeout 120 "$build/quorevan-replay-fuzzed" --frames 300 "$script" >/dev/null 2>"$err"
  local rc=$? text
  text=$(cat "$err")
  rm -f "$err"
  local lines
  lines=$(printf '%s\n' "$text" | wc -l)
  case $rc in
    0) [[ $lines -eq 1 && $text =~ ^frames\ [0-9]+,\ games\ [0-9]+,\ ended\ by\ (script|frames|leave)$ ]] ||
         echo "FAIL: $script ran but closed with: $text" ;;
    2) [[ $lines -eq 1 && $text == "quorevan-replay: $script:"[0-9]*": "?* ]] ||
         echo "FAIL: $script was refused with: $text" ;;
    *) echo "FAIL: $script ended with status $rc: $(printf '%s\n' "$text" | tail -n 20)" ;;
  esac
}
export -f check_script
export build

scripts=$(find "$work/corpus-script" "$here/seeds/script" -type f | wc -l)
echo "replaying $scripts scripts through the runner"
problems=$(find "$work/corpus-script" "$here/seeds/script" -type f -print0 |
  xargs -0 -r -n 1 -P "$(nproc)" bash -c 'check_script "$1"' _)
if [ -n "$problems" ]; then
  printf '%s\n' "$problems" | head -n 20
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "fuzzing: $failures failed"
  exit 1
fi
echo "fuzzing: no crash, hang or sanitizer report; every script played or was refused in one line"
