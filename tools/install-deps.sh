#!/usr/bin/env bash
# Installs, from Debian's archive, whatever one set of work needs and this machine lacks:
#   build    building, playing and installing the game (`play` is the same set)
#   deb      that, and Debian's packaging tools
#   windows  that, and what cross-builds the game for Windows and runs it under Wine
#   test     all of these, and everything the tests, benchmarks and sanitizer builds need (the default)
# Safe to run again: it does nothing when all is there. apt's own output goes to a log that
# is shown only when something fails.
set -euo pipefail

set_name="${1:-test}"

build_packages=(
  cmake ninja-build g++
  libsdl2-dev libpng-dev
)

deb_packages=(
  "${build_packages[@]}"
  debhelper dpkg-dev lintian build-essential
)

# MinGW-w64 with POSIX threads for std::thread; dpkg-dev unpacks the libraries' source
# packages; Wine, Xvfb and xdotool run and drive what was built; zip packs it.
windows_packages=(
  "${build_packages[@]}"
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev
  wine wine64 xvfb xauth xdotool zip
)

test_packages=(
  "${deb_packages[@]}"
  "${windows_packages[@]}"
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick python3
  desktop-file-utils appstream man-db
  emscripten chromium
  # The runner built for other machines and run there, compared with the native one's: Debian's
  # cross compilers for 32-bit x86 and 64-bit Arm (which, unlike gcc-multilib's -m32, install
  # side by side) and qemu's user mode for the Arm one.
  g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user
)
# The web tests' driver runs on node; a node of its own (not Debian's) serves as well.
if ! command -v node >/dev/null; then
  test_packages+=(nodejs npm)
fi

case "$set_name" in
  build | play) packages=("${build_packages[@]}") ;;
  deb) packages=("${deb_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "install-deps.sh: unknown set '$set_name' (build, deb, windows or test)" >&2
    exit 2
    ;;
esac

missing=()
declare -A seen=()
for p in "${packages[@]}"; do
  if [ -n "${seen[$p]:-}" ]; then continue; fi
  seen[$p]=1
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
    local log
    log="$(mktemp "${TMPDIR:-/tmp}/quorevan-npm.XXXXXX")"
    if ! (cd "$here/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund) >"$log" 2>&1; then
      echo "installing the web tests' driver failed; the last lines of npm's output ($log):" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
    rm -f "$log"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  if [ "$set_name" = test ]; then web_driver; fi
  exit 0
fi

echo "installing ${#missing[@]} Debian packages for $set_name: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: not root and no sudo; as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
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
if [ "$set_name" = test ]; then web_driver; fi
