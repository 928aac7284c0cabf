#!/usr/bin/env bash
# Rewrites the expected outputs of the golden replays from the current build. Run it only
# for a change of behaviour that is meant, and read the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
runner=${1:-build/quorevan-replay}
for script in tests/data/golden/*.script; do
  base=${script%.script}
  read -r -a snaps < <(sed -n 's/^# snaps: //p' "$script")
  args=()
  for when in "${snaps[@]}"; do args+=(--snap "$when:$base.$when.pgm"); done
  "$runner" --state "$base.state.json" --sound "$base.sound" --tones "$base.tones" "${args[@]}" "$script" 2>"$base.closing"
done
