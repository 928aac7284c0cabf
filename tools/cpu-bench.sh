#!/usr/bin/env bash
# CPU share of the desktop game under Xvfb, over 10 s each:
#   1. while the colour question waits for a key;
#   2. while a scripted game plays at the default pace (keys typed every 0.4 s).
# Also the X server's share, which does the window's share of the presenting.
# Usage: tools/cpu-bench.sh [path/to/quorevan] [extra game options...]
# SCREEN=WxH sets the virtual screen (default 1920x1080); WINDOW=WxH resizes the game's window
# to that size before measuring (e.g. SCREEN=3840x2160 WINDOW=3840x2160).
set -euo pipefail

game=${1:-build/quorevan}
shift || true
seconds=10
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "cpu-bench: $tool is not installed (make deps)" >&2; exit 1; }
done
[ -x "$game" ] || { echo "cpu-bench: no game at $game (make build)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, from the server itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1920x1080}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_CONFIG_HOME="$work/config"  # the player's own settings stay out of it
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-/dev/null}

"$game" "$@" >"$work/game.log" 2>&1 &
game_pid=$!
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^QUOREVAN$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "cpu-bench: the game's window never appeared" >&2; cat "$work/game.log" >&2; exit 1; }
if [ -n "${WINDOW:-}" ]; then
  xdotool windowmove --sync "$window" 0 0
  xdotool windowsize --sync "$window" "${WINDOW%x*}" "${WINDOW#*x}"
fi
xdotool windowfocus --sync "$window"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Percent of one core used by each process over the next $seconds seconds, while "$@" runs.
measure() {
  local g0 x0 t0 g1 x1 t1
  g0=$(ticks "$game_pid"); x0=$(ticks "$xvfb_pid"); t0=$(date +%s.%N)
  "$@"
  g1=$(ticks "$game_pid"); x1=$(ticks "$xvfb_pid"); t1=$(date +%s.%N)
  awk -v g="$((g1 - g0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "game %5.2f %% of a core, X server %5.2f %%\n", 100 * g / hz / (t1 - t0), 100 * x / hz / (t1 - t0) }'
}
idle() { sleep "$seconds"; }
play() {
  local keys=(6 6 8 space 2 6 space 4 8 space 2 2 space 8 6 space 4 space)
  local end=$((SECONDS + seconds)) i=0
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool key "${keys[i % ${#keys[@]}]}"
    i=$((i + 1))
    sleep 0.4
  done
}

sleep 5  # the image build and the title's tones
printf 'colour question, waiting:  '
measure idle
xdotool key y
sleep 0.5
xdotool key space
sleep 1.5  # the launch sweep
printf 'game playing at its pace:  '
measure play
