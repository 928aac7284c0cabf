#!/usr/bin/env bash
# A run that shows no picture draws nothing once the images are built, and with nobody
# listening its speaker keeps no timeline: neither may change what the game decides. On the
# golden scripts and the generated sessions, a run that draws and hears the tones against one
# that draws unheard, one blind that hears and one blind and unheard: the state, the verify
# lines, the closing line and the status byte for byte, the end screens of the two that draw
# and the tone logs of the two that hear; then all of them verified in one batch, on threads,
# against the first runs' lines.
#   blind.sh RUNNER GOLDEN_DIR SESSIONS_DIR
set -uo pipefail
runner=$1
golden=$2
sessions=$3

scripts=("$golden"/*.script "$sessions"/*.script)
if [ ${#scripts[@]} -lt 3 ] || [ ! -e "${scripts[0]}" ] || [ ! -e "${scripts[-1]}" ]; then
  echo "FAIL: no sessions in $golden and $sessions"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play() {
  local folder=$1 script=$2
  shift 2
  mkdir -p "$folder"
  "$runner" "$@" --state "$folder/state.json" --verify "$script" >"$folder/verify" 2>"$folder/closing"
  echo $? >"$folder/status"
}

differ=0
: >"$work/batch.want"
for script in "${scripts[@]}"; do
  name=$(basename "$script" .script)
  rm -rf "$work/drawn" "$work/unheard" "$work/heard" "$work/silent"
  play "$work/drawn" "$script" --snap "end:$work/drawn/end.pgm" --tones "$work/drawn/tones"
  play "$work/unheard" "$script" --snap "end:$work/unheard/end.pgm"
  play "$work/heard" "$script" --tones "$work/heard/tones"
  play "$work/silent" "$script"
  if [ "$(cat "$work/drawn/status")" != 0 ] || [ ! -s "$work/drawn/end.pgm" ]; then
    echo "FAIL: $name: the drawing run failed: $(head -c 300 "$work/drawn/closing")"
    differ=$((differ + 1))
    continue
  fi
  unequal=()
  for file in state.json verify closing status; do
    for run in unheard heard silent; do
      cmp -s "$work/drawn/$file" "$work/$run/$file" || unequal+=("$run:$file")
    done
  done
  cmp -s "$work/drawn/end.pgm" "$work/unheard/end.pgm" || unequal+=("unheard:end.pgm")
  cmp -s "$work/drawn/tones" "$work/heard/tones" || unequal+=("heard:tones")
  if [ ${#unequal[@]} -ne 0 ]; then
    echo "DIFFERS: $name: ${unequal[*]}"
    differ=$((differ + 1))
  fi
  sed "s|^|$script: |" "$work/drawn/verify" >>"$work/batch.want"
done

"$runner" --jobs 4 --verify "${scripts[@]}" >"$work/batch" 2>"$work/batch.closing"
status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$work/batch" "$work/batch.want"; then
  echo "DIFFERS: the batch of all ${#scripts[@]} (status $status): $(diff "$work/batch.want" "$work/batch" | head -4)"
  differ=$((differ + 1))
fi

echo "blind runs: $((${#scripts[@]} - differ)) of ${#scripts[@]} scripts decide the same as drawing runs"
[ "$differ" -eq 0 ]
