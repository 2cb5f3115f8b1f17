#!/usr/bin/env bash
# Builds everything and runs every test: the layout check, the native unit tests and the Wine
# tests in one CTest run, the unit tests again under the sanitizers of the debug tree, and each
# fuzz target for a short fixed time.
# Works on a fresh Debian 12 machine: the set-up installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzz tree builds the fuzz targets with clang's libFuzzer and sanitizers.
bash tools/build.sh win32 win64 native debug fuzz
jobs=$(nproc)

# Every check runs even when one before it fails; the exit code is the first failure's.
set +e
code=0
note() { [ "$code" -ne 0 ] || code=$1; }

git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror
layout=$?
[ "$layout" -eq 0 ] || echo "test: clang-format would change the files above" >&2
note "$layout"

# Each Wine run (32-bit, 64-bit) holds its own lock and runs its tests one at a time; the two
# runs and the native tests go on in parallel.
ctest --preset native -j"$jobs"
note $?
ctest --preset debug -j"$jobs"
note $?
ctest --preset fuzz -j"$jobs"
note $?
exit "$code"
