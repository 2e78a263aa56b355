#!/usr/bin/env bash
# Cross-builds the Qt-free parts of ROTULAN for 64-bit Windows with Debian's MinGW-w64: the
# engine libraries, rotu.exe without its rendering commands, and the test programs (GoogleTest
# from Debian's source package). Programs link their runtime statically and run on a bare
# Windows; tools/test.sh runs the tests under Wine.
# Usage: tools/build-windows.sh [BUILD_DIR] [extra cmake args...]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
shift || true
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  echo "build-windows: no MinGW-w64 compiler; run tools/install-deps.sh --windows" >&2
  exit 1
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  if command -v ccache >/dev/null 2>&1; then
    set -- -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DROTU_QT=OFF -DROTU_BENCH=OFF "$@" >/dev/null
fi
cmake --build "$dir"
