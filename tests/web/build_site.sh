#!/usr/bin/env bash
# Builds the web page for the end-to-end runs into its own folder, and the test driver's
# packages from the lock file. Status 77 with one line when emscripten, node or npm is missing.
set -euo pipefail
source_dir=$1
output=$2
icon=$3
binary_dir=$4

if ! command -v emcc >/dev/null; then
  echo "SKIP: emscripten (emcc) is not installed (make deps installs it)"
  exit 77
fi
if ! command -v node >/dev/null; then
  echo "SKIP: node is not installed (make deps installs it)"
  exit 77
fi
if [ ! -d "$source_dir/tests/web/node_modules/puppeteer-core" ]; then
  if ! command -v npm >/dev/null; then
    echo "SKIP: npm is not installed, so the test driver's packages cannot be"
    exit 77
  fi
  (cd "$source_dir/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cd "$source_dir"
# Its own build folder, so the player's `make web` keeps its own.
cmake --preset web -B "$binary_dir" -DQUOREVAN_WEB_OUTPUT="$output" >/dev/null
cmake --build "$binary_dir"
"$icon" icon 64 "$output/icon.png"
"$icon" icon 192 "$output/icon-192.png"
"$icon" icon 512 "$output/icon-512.png"
"$icon" maskable 192 "$output/icon-maskable-192.png"
"$icon" maskable 512 "$output/icon-maskable-512.png"
