#!/usr/bin/env bash
# Installs what is missing, builds (with sanitizers) and runs every test; then builds the Debian
# package and checks that it installs, works and removes cleanly; then the Windows build's tests
# under Wine when MinGW-w64 and Wine are installed. CI installs them (CI=true), and so does
# ROTU_WINDOWS_TESTS=1; ROTU_WINDOWS_TESTS=0 leaves the Windows tests out.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=${ROTU_WINDOWS_TESTS:-}
if [ "$windows" = 1 ] || { [ -z "$windows" ] && [ "${CI:-}" = true ]; }; then
  tools/install-deps.sh --windows
else
  tools/install-deps.sh
fi
tools/build.sh build
(
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ctest --test-dir build --output-on-failure -j2
)

# The Debian package: built, installed into this machine, used, removed (needs root; one run at a
# time on a machine).
deb=$(tools/package.sh | tail -n 1)
flock /tmp/rotulan-package-test.lock tests/package/install_test.sh "$deb"

if [ "$windows" != 0 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 &&
   { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1; }; then
  tools/test-windows.sh
else
  echo "Windows tests left out: no MinGW-w64 or Wine (tools/install-deps.sh --windows)"
fi
