#!/usr/bin/env bash
# Regenerates src/platform/codepage_tables.inc from glibc iconv.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -o "$out/gen" tools/codepages/gen_codepages.cpp tools/codepages/codepage_gen.cpp
"$out/gen" > src/platform/codepage_tables.inc
echo "wrote src/platform/codepage_tables.inc"
