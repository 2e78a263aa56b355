#!/usr/bin/env bash
# Installs what is missing, then, with warnings as errors:
#   1. the debug build with AddressSanitizer and UBSan, and every test;
#   2. the optimised build as it is packaged, and every test again;
#   3. every fuzz target, built with clang, replayed over its seed inputs;
#   4. the Debian package from the optimised build: installed, used and removed (needs root).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen

echo "== Debug build with sanitizers"
tools/build.sh build -DROTU_WERROR=ON
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir build --output-on-failure -j2

echo "== Optimised build"
deb=$(tools/package.sh build-check -DROTU_TESTS=ON -DROTU_WERROR=ON | tail -n 1)
ctest --test-dir build-check --output-on-failure -j2

echo "== Fuzz targets over their seeds"
tools/fuzz-replay.sh

echo "== The Debian package"
# One package test at a time on a machine: it installs into the system.
flock /tmp/rotulan-package-test.lock tests/package/install_test.sh "$deb"
