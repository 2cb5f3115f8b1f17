#!/usr/bin/env bash
# Builds everything and runs every test: the layout check, the native unit tests and the Wine
# tests in one CTest run, and the unit tests again under the sanitizers of the debug tree.
# Works on a fresh Debian 12 machine: the set-up installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=$(nproc)
for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j"$jobs"
done
cmake --preset native
cmake --build --preset native -j"$jobs"
cmake --preset debug
cmake --build --preset debug -j"$jobs"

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
exit "$code"
