#!/usr/bin/env bash
# Installs, from Debian's archive, whatever one set of work needs and this machine lacks:
#   play  building and playing the game
#   test  that, and everything the tests, benchmarks and sanitizer builds need (the default)
# Safe to run again: it does nothing when all is there. apt's own output goes to a log that
# is shown only when something fails.
set -euo pipefail

set_name="${1:-test}"

play_packages=(
  cmake ninja-build g++
  libsdl2-dev libpng-dev
)

test_packages=(
  "${play_packages[@]}"
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick python3
  desktop-file-utils appstream man-db lintian debhelper dpkg-dev
)

case "$set_name" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "install-deps.sh: unknown set '$set_name' (play or test)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing ${#missing[@]} Debian packages for $set_name: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
log="$(mktemp "${TMPDIR:-/tmp}/quorevan-install.XXXXXX")"
export DEBIAN_FRONTEND=noninteractive
# Other builds on this machine may install at the same time: one apt at a time.
if ! { "${sudo[@]}" flock /tmp/apt.lock apt-get update -qq && \
       "${sudo[@]}" flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "installing failed; the last lines of apt's output ($log):" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
echo "installed: ${missing[*]}"
