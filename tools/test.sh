#!/usr/bin/env bash
# Installs what is missing, builds (with sanitizers) and runs every test; then builds the Debian
# package and checks that it installs, works and removes cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build --output-on-failure -j2

# The Debian package: built, installed into this machine, used, removed (needs root; one run at a
# time on a machine).
deb=$(tools/package.sh | tail -n 1)
flock /tmp/rotulan-package-test.lock tests/package/install_test.sh "$deb"
