#!/usr/bin/env bash
# Installs what is missing, checks that no include goes up the layers (tools/check-layers.sh),
# then, with warnings as errors:
#   1. the debug build with AddressSanitizer and UBSan, and every test;
#   2. the optimised build as it is packaged, and every test again;
#   3. every fuzz target, built with clang, replayed over its seed inputs;
#   4. the Debian package from the optimised build: installed, used and removed (needs root);
#   5. the Windows build's tests under Wine when MinGW-w64 and Wine are installed. CI installs
#      them (CI=true), and so does ROTU_WINDOWS_TESTS=1; ROTU_WINDOWS_TESTS=0 leaves them out;
#   6. the README's main job, tools/run.sh, as a new user runs it (an optimised build without the
#      tests, the benchmarks with it).
set -euo pipefail
cd "$(dirname "$0")/.."
windows=${ROTU_WINDOWS_TESTS:-}
if [ "$windows" = 1 ] || { [ -z "$windows" ] && [ "${CI:-}" = true ]; }; then
  tools/install-deps.sh --windows
else
  tools/install-deps.sh
fi
export QT_QPA_PLATFORM=offscreen

echo "== The layers' include graph"
tools/check-layers.sh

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

echo "== The Windows build under Wine"
if [ "$windows" != 0 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 &&
   { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1; }; then
  tools/test-windows.sh
else
  echo "Windows tests left out: no MinGW-w64 or Wine (tools/install-deps.sh --windows)"
fi

echo "== The main job (tools/run.sh)"
tools/run.sh >/dev/null
echo "tools/run.sh: the demo folder, the selection and both label PDFs made"
