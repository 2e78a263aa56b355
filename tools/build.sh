#!/usr/bin/env bash
# Configures and builds ROTULAN. Usage: tools/build.sh [BUILD_DIR] [extra cmake args...]
# The default build (build/) is a debug build with AddressSanitizer and UBSan, used by the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
  if [ "$dir" = build ]; then
    set -- -DCMAKE_BUILD_TYPE=Debug -DROTU_SANITIZE=ON "$@"
  fi
  # ccache, when the machine has it, lets several checkouts share compiled objects.
  if command -v ccache >/dev/null 2>&1; then
    set -- -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  fi
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$dir"
