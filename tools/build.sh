#!/usr/bin/env bash
# Installs what is missing, then configures and builds the given presets in order, with as many
# jobs as nproc gives:  tools/build.sh win32 win64 native
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc)
for preset in "$@"; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
done
