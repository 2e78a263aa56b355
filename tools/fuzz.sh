#!/usr/bin/env bash
# Builds and runs one libFuzzer target. Usage: tools/fuzz.sh NAME [SECONDS] [extra libFuzzer args]
#   tools/fuzz.sh dbf 600
# Targets: tools/fuzz/fuzz_NAME.cpp; a dictionary tools/fuzz/NAME.dict is used when there is one.
# Seeds (tools/fuzz/corpus.sh) go into the growing corpus fuzz-corpus-NAME/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/fuzz.sh NAME [SECONDS]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
tools/install-deps.sh
. tools/fuzz/corpus.sh
fuzz_configure
cmake --build build-fuzz --target "fuzz_$name"
corpus="fuzz-corpus-$name"
fuzz_seed_corpus "$name" "$corpus"
[ -f "tools/fuzz/$name.dict" ] && set -- "-dict=tools/fuzz/$name.dict" "$@"
exec "build-fuzz/tools/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" \
  -rss_limit_mb=2048 -print_final_stats=1 "$@"
