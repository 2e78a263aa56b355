#!/usr/bin/env bash
# Renders every window of the program on demo data into docs/screenshots/*.png (offscreen, no
# display needed). Usage: tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
tools/install-deps.sh
tools/build.sh "$dir" >/dev/null
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen "$dir/tools/screenshots/rotulan_screenshots" docs/screenshots
