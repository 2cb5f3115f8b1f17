#!/usr/bin/env bash
# Builds everything and runs every test, native and Wine, in one CTest run.
# Works on a fresh Debian 12 machine: the set-up installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=8
cmake --preset win32
cmake --build --preset win32 -j"$jobs"
cmake --preset native
cmake --build --preset native -j"$jobs"
# The fuzz targets, built with clang's libFuzzer and sanitizers; each runs for a short fixed time.
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"

# The Wine tests hold one lock and run one at a time; the native ones run in parallel.
set +e
ctest --preset native -j"$jobs"
code=$?
ctest --preset fuzz -j"$(nproc)"
fuzz_code=$?
set -e
[ "$code" -ne 0 ] || code=$fuzz_code
exit "$code"
