#!/usr/bin/env bash
# Runs every fuzz target, built with clang and its sanitizers, once over each of its seed inputs
# (a replay, not a fuzzing campaign): what the fuzzers found once stays found.
# Usage: tools/fuzz-replay.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
. tools/fuzz/corpus.sh
fuzz_configure
names=$(sed -n 's/^rotu_fuzz_target(fuzz_\([a-z_]*\) .*/\1/p' tools/fuzz/CMakeLists.txt)
targets=()
for name in $names; do targets+=("fuzz_$name"); done
cmake --build build-fuzz --target "${targets[@]}" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-replay-XXXXXX")
trap 'rm -rf "$work"' EXIT
for name in $names; do
  fuzz_seed_corpus "$name" "$work/$name"
  count=$(find "$work/$name" -type f | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "fuzz_$name: no seeds" >&2
    exit 1
  fi
  if ! "build-fuzz/tools/fuzz/fuzz_$name" -runs=0 -rss_limit_mb=2048 \
       -artifact_prefix="$work/" "$work/$name" \
       >"$work/$name.log" 2>&1; then
    cat "$work/$name.log" >&2
    echo "fuzz_$name: an input failed" >&2
    exit 1
  fi
  echo "fuzz_$name: $count seeds replayed"
done
