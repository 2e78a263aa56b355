# Sourced by tools/fuzz.sh and tools/fuzz-replay.sh: the seed inputs of each fuzz target.
# fuzz_seed_corpus NAME DIR copies the target's seeds into DIR: tools/fuzz/seeds/NAME/ and, for
# some targets, the committed tables and memo files of other dBase software.
fuzz_seed_corpus() {
  local name=$1 corpus=$2 f t types blocks seed
  mkdir -p "$corpus"
  if [ -d "tools/fuzz/seeds/$name" ]; then
    cp -n tools/fuzz/seeds/"$name"/* "$corpus/" 2>/dev/null || true
  fi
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
  return 0
}

# Configures the clang build of the fuzz targets (build-fuzz/) when it is not there yet.
fuzz_configure() {
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
                                                    -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DROTU_FUZZ=ON "${launcher[@]}" >/dev/null
  fi
}
