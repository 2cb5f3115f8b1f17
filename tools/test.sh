#!/usr/bin/env bash
# Builds everything and runs every test, native and Wine, in one CTest run.
# Works on a fresh Debian 12 machine: the set-up installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=8
for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
done
cmake --preset native
cmake --build --preset native -j"$jobs"

# The Wine tests hold one lock and run one at a time; the native ones run in parallel.
set +e
ctest --preset native -j"$jobs"
code=$?
set -e
exit "$code"
