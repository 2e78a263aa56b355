#!/usr/bin/env bash
# Configures and builds ROTULAN. Usage: tools/build.sh [BUILD_DIR] [extra cmake args...]
# The default build (build/) is a debug build with AddressSanitizer and UBSan, used by the tests.
# Extra cmake arguments apply to an existing build folder too (they are cached settings).
# Warnings are errors only where asked (-DROTU_WERROR=ON: the tests and CI do).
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
elif [ $# -gt 0 ]; then
  cmake -S . -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir"
