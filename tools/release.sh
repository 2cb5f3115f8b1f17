#!/usr/bin/env bash
# Builds the 32-bit and 64-bit screen savers and packs both into one archive:
#   build/release/vedadazeraz-<version>-windows.zip
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh win32 win64

version=$(sed -n 's/^project(Vedadazeraz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p build/release
cmake -DWIN32_DIR="$PWD/build/win32" -DWIN64_DIR="$PWD/build/win64" -DVERSION="$version" \
      -DOUT="$PWD/build/release/vedadazeraz-$version-windows.zip" -P tools/release/make_archive.cmake
