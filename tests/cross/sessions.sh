#!/usr/bin/env bash
# Writes the sessions the machines are compared on: random play from the seeds 1 to COUNT,
# FRAMES frames each, and one autopilot game of FRAMES frames that reaches the late sectors.
#   sessions.sh RANDOM_SESSION AUTOPILOT FOLDER COUNT FRAMES
set -euo pipefail
random_session=$1
autopilot=$2
folder=$3
count=$4
frames=$5

rm -rf "$folder"
mkdir -p "$folder"
for seed in $(seq 1 "$count"); do
  "$random_session" "$seed" "$frames" >"$folder/random-$seed.script"
done
"$autopilot" "$frames" >"$folder/autopilot.script" 2>/dev/null
echo "$count random sessions and one autopilot game of $frames frames in $folder"
