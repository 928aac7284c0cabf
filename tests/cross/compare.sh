#!/usr/bin/env bash
# The runner built for another machine against the native one, on the golden scripts and the
# generated sessions: every output byte for byte (state, screens, sound and tone logs, the
# verify lines, the closing line and the exit status).
#   compare.sh MACHINE NATIVE FOREIGN GOLDEN_DIR SESSIONS_DIR
# MACHINE is i386 or aarch64 (run as it is where this machine can, else under qemu), web (the
# web build's runner, on node) or windows (the runner built for Windows, under Wine). Status 77
# with one line when the runner or what runs it is missing.
set -uo pipefail
machine=$1
native=$2
foreign=$3
golden=$4
sessions=$5

if [ ! -e "$foreign" ]; then
  echo "SKIP: no $machine runner at $foreign"
  exit 77
fi
case "$machine" in
  web)
    if ! command -v node >/dev/null; then
      echo "SKIP: node is not installed (make deps installs it)"
      exit 77
    fi
    run=(node "$foreign")
    ;;
  i386 | aarch64)
    if "$foreign" --version >/dev/null 2>&1; then
      run=("$foreign")
    elif command -v "qemu-$machine" >/dev/null; then
      run=("qemu-$machine" "$foreign")
    else
      echo "SKIP: this machine cannot run $machine programs and qemu-$machine is not installed (make deps installs qemu-user)"
      exit 77
    fi
    ;;
  windows)
    if ! command -v wine >/dev/null; then
      echo "SKIP: wine is not installed (make deps-windows installs it)"
      exit 77
    fi
    run=(wine "$foreign")
    ;;
  *)
    echo "compare.sh: unknown machine '$machine' (i386, aarch64, web or windows)" >&2
    exit 2
    ;;
esac

scripts=("$golden"/*.script "$sessions"/*.script)
if [ ${#scripts[@]} -lt 3 ] || [ ! -e "${scripts[0]}" ] || [ ! -e "${scripts[-1]}" ]; then
  echo "FAIL: no sessions to compare in $golden and $sessions"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A runner built without libpng refuses a PNG snapshot before the run: status 2, one line,
# nothing written. The one for Windows has libpng: its picture is the native one's.
failures=0
if [ "$machine" = windows ]; then
  "$native" --snap "end:$work/native.png" "$golden/long-game.script" 2>/dev/null
  "${run[@]}" --snap "end:$work/foreign.png" "$golden/long-game.script" 2>/dev/null
  if ! cmp -s "$work/native.png" "$work/foreign.png"; then
    echo "FAIL: the end picture as PNG differs from the native runner's"
    failures=1
  fi
  rm -f "$work"/*.png
else
  "${run[@]}" --state "$work/refused.json" --snap "end:$work/refused.png" "$golden/long-game.script" \
    >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" -ne 2 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "writes PGM only, not PNG" "$work/err" ||
    [ -s "$work/out" ] || [ -n "$(ls -A "$work" | grep -v '^out$\|^err$')" ]; then
    echo "FAIL: a PNG snapshot: status $status, $(head -c 300 "$work/err"), left: $(ls -A "$work" | paste -sd ' ')"
    failures=1
  fi
  rm -f "$work/out" "$work/err"
fi

# Every output the runner has: the screen every 2500 frames and at the end, both sound logs,
# the state and the verify lines; then its closing line and exit status.
play() {
  local folder=$1 script=$2
  shift 2
  mkdir -p "$folder"
  local snaps=()
  for frame in $(seq 2500 2500 40000); do snaps+=(--snap "$frame:$folder/at-$frame.pgm"); done
  "$@" --state "$folder/state.json" --sound "$folder/sound" --tones "$folder/tones" "${snaps[@]}" \
    --snap "end:$folder/end.pgm" --verify "$script" >"$folder/verify" 2>"$folder/closing"
  echo $? >"$folder/status"
}

identical=0
differ=0
for script in "${scripts[@]}"; do
  name=$(basename "$script" .script)
  rm -rf "$work/native" "$work/foreign"
  play "$work/native" "$script" "$native"
  if [ "$(cat "$work/native/status")" != 0 ]; then
    echo "FAIL: $name: the native runner itself failed: $(head -c 300 "$work/native/closing")"
    differ=$((differ + 1))
    continue
  fi
  play "$work/foreign" "$script" "${run[@]}"
  # The same files on either side (a run that ended sooner has fewer screens), then their bytes.
  only_native=$(comm -23 <(ls "$work/native") <(ls "$work/foreign") | paste -sd ' ')
  only_foreign=$(comm -13 <(ls "$work/native") <(ls "$work/foreign") | paste -sd ' ')
  if [ -n "$only_native$only_foreign" ]; then
    echo "DIFFERS: $name: only the native run wrote: ${only_native:-nothing}; only the $machine run: ${only_foreign:-nothing}"
    differ=$((differ + 1))
    continue
  fi
  unequal=()
  for file in "$work/native"/*; do
    cmp -s "$file" "$work/foreign/$(basename "$file")" || unequal+=("$(basename "$file")")
  done
  if [ ${#unequal[@]} -eq 0 ]; then
    identical=$((identical + 1))
    continue
  fi
  differ=$((differ + 1))
  echo "DIFFERS: $name: ${unequal[*]}"
  for file in tones state.json closing status; do
    if [[ " ${unequal[*]} " == *" $file "* ]]; then
      diff "$work/native/$file" "$work/foreign/$file" | head -4 | sed "s|^|  $file: |"
      break
    fi
  done
done

total=$((identical + differ))
echo "$machine (${run[*]}): $identical of $total scripts give the native runner's outputs byte for byte"
[ "$differ" -eq 0 ] && [ "$failures" -eq 0 ]
