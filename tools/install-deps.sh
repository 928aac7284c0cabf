#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build, the tests and the desktop game need
# and this machine lacks. Safe to run again: it does nothing when all is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev
  xvfb xauth xdotool x11-utils imagemagick python3
  emscripten chromium
)
# The web tests' driver runs on node; a node of its own (not Debian's) serves as well.
if ! command -v node >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The web tests' driver (puppeteer-core, which drives the installed Chromium and downloads
# none), exactly as the lock file pins it.
web_driver() {
  local here
  here=$(cd "$(dirname "$0")/.." && pwd)
  if [ ! -d "$here/tests/web/node_modules/puppeteer-core" ] && command -v npm >/dev/null; then
    echo "installing the web tests' driver (npm ci in tests/web)"
    (cd "$here/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  web_driver
  exit 0
fi

echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Other installs may run at the same time: one apt at a time.
"${sudo[@]}" flock /tmp/apt.lock apt-get update -qq
"${sudo[@]}" flock /tmp/apt.lock apt-get install -y -qq --no-install-recommends "${missing[@]}"
web_driver
