#!/usr/bin/env bash
# Builds and runs one libFuzzer target. Usage: tools/fuzz.sh NAME [SECONDS] [extra libFuzzer args]
#   tools/fuzz.sh dbf 600
# Targets: tools/fuzz/fuzz_NAME.cpp; a dictionary tools/fuzz/NAME.dict is used when there is one.
# Seeds: tools/fuzz/seeds/NAME/ (if any) and the committed
# fixtures; the growing corpus is kept in fuzz-corpus-NAME/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/fuzz.sh NAME [SECONDS]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
tools/install-deps.sh
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROTU_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target "fuzz_$name"
corpus="fuzz-corpus-$name"
mkdir -p "$corpus"
seeds=()
[ -d "tools/fuzz/seeds/$name" ] && seeds+=("tools/fuzz/seeds/$name")
[ -f "tools/fuzz/$name.dict" ] && set -- "-dict=tools/fuzz/$name.dict" "$@"
if [ "$name" = dbf ]; then
  for f in demo/*.dbf tests/fixtures/independent/*.dbf tests/fixtures/independent/*.DBF; do
    [ -f "$f" ] && cp -n "$f" "$corpus/" 2>/dev/null || true
  done
fi
if [ "$name" = memo ]; then
  # fuzz_memo input: a settings byte (memo type in bits 0-1), four 16-bit block numbers, then
  # the memo file. Seeds: each independent memo file with the block numbers its tables use.
  for f in tests/fixtures/independent/*.dbt tests/fixtures/independent/*.fpt; do
    [ -f "$f" ] || continue
    case $f in
      *.fpt) types="02 0a"; blocks='\x01\x00\x08\x00\x02\x00\x0a\x00' ;;
      *iii*) types="00 08"; blocks='\x01\x00\x02\x00\x03\x00\x00\x00' ;;
      *) types="01 09"; blocks='\x01\x00\x02\x00\x03\x00\x00\x00' ;;
    esac
    for t in $types; do
      seed="$corpus/seed-$(basename "$f")-$t"
      [ -f "$seed" ] || { printf "\\x$t$blocks"; cat "$f"; } >"$seed"
    done
  done
fi
exec "build-fuzz/tools/fuzz/fuzz_$name" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
  -rss_limit_mb=2048 -print_final_stats=1 "$@"
