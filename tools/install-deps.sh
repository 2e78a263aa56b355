#!/usr/bin/env bash
# Installs the Debian packages ROTULAN needs to build, test, fuzz and benchmark.
# With --windows, also what the Windows cross build and its tests need: MinGW-w64, GoogleTest's
# sources and Wine (tools/build-windows.sh, tools/test-windows.sh).
# Idempotent and quiet: does nothing when every package is already there.
set -euo pipefail
windows=0
for arg in "$@"; do
  case $arg in
    --windows) windows=1 ;;
    *) echo "usage: tools/install-deps.sh [--windows]" >&2; exit 64 ;;
  esac
done

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev          # fuzz targets (libFuzzer)
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev                    # scanner collector file
  qt6-base-dev qt6-qpa-plugins      # windows, printing, PDF/PNG rendering
  qt6-svg-dev                       # the SVG pictures of the windows
  qt6-translations-l10n             # Qt's own texts (question buttons, file dialogs) in Spanish
  fonts-liberation                  # metric-compatible Arial for layouts
  zbar-tools poppler-utils          # barcode decoding and PDF pages in tests
  libcups2-dev                      # print jobs handed to CUPS once complete
  cups printer-driver-cups-pdf      # a private CUPS server with a PDF printer in tests
  locales                           # localedef: locale data for the regional-settings tests
  dpkg-dev help2man lintian         # the Debian package: dependencies, manual pages, checks
  desktop-file-utils appstream      # checks of the desktop entry and the metainfo
)
if [ "$windows" = 1 ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix      # the cross compiler (POSIX threads for std::thread)
    googletest                      # GoogleTest's sources, built with the cross compiler
    wine64                          # runs the Windows test programs and rotu.exe
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get update -qq && \
       $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
