#!/usr/bin/env bash
# Builds the Debian package (an optimised, hardened build installed under /usr) into dist/, checks
# it with lintian and prints its path. Usage: tools/package.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
dir=${1:-build-package}
shift || true
# Debian's hardening: fortified C library calls, a read-only relocation table bound at start.
tools/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DROTU_TESTS=OFF -DROTU_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" "$@" >/dev/null
mkdir -p dist
rm -f dist/rotulan_*.deb
(cd "$dir" && cpack -G DEB -B "$PWD/../dist" >/dev/null)
rm -rf dist/_CPack_Packages
deb=$(ls dist/rotulan_*.deb)
# The desktop entry and the metainfo as the desktop and the software centres read them.
desktop-file-validate packaging/es.rotulan.Rotulan.desktop
appstreamcli validate --no-net --pedantic packaging/es.rotulan.Rotulan.metainfo.xml >/dev/null
lintian --fail-on error,warning "$deb" >&2
echo "$deb"
