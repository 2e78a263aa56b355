#!/usr/bin/env bash
# Checks that the include graph follows the layers, bottom to top:
#
#   platform < engine/table < engine/index < engine/dataset < barcode < barcode/qt < report
#     < shell < selection < ui, preview, designer < app
#
# A file may include its own layer and the layers below it, never one above (so engine/table
# never includes engine/index, and the shell never includes the selection logic). Nothing
# below report (barcode/qt, the barcode's Qt raster writer, aside) includes Qt, and nothing
# below ui, preview and designer includes Qt Widgets. Each test folder is held to the layer it
# tests, so a layer's test program needs nothing above it. A private header (NAME_internal.h)
# is included only from its own folder.
#
# Prints each upward edge as FILE:LINE: the include line, and why; exits 1 when there is one.
# Usage: tools/check-layers.sh [REPOSITORY]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

# The rank of a layer into RANK ("" for no layer): a file may include ranks up to its own.
rank_of_layer() {
  case "$1" in
    platform) RANK=0 ;;
    engine/table) RANK=1 ;;
    engine/index) RANK=2 ;;
    engine/dataset) RANK=3 ;;
    barcode) RANK=4 ;;
    barcode/qt) RANK=5 ;;
    report) RANK=6 ;;
    shell) RANK=7 ;;
    selection) RANK=8 ;;
    ui | preview | designer) RANK=9 ;;
    app) RANK=10 ;;
    *) RANK="" ;;
  esac
}
readonly kQtRank=5        # barcode/qt is the lowest folder that may include Qt
readonly kWidgetsRank=9   # ui, preview and designer the lowest that may include Qt Widgets

# The layer a file belongs to into LAYER, from its folder ("" for a file outside the layers).
layer_of() {
  local path=$1 rest
  LAYER=""
  case "$path" in
    src/*) rest=${path#src/} ;;
    # What every test shares (files, child stations, locales) is held to the platform's layer;
    # the recorder of the engine's message service, a header alone, to the engine's.
    tests/support/recording_messages.h) rest=engine/table/ ;;
    tests/support/*) rest=platform/ ;;
    tests/print/*) rest=ui/ ;;
    tests/stress/*) rest=engine/index/ ;;
    tests/*) rest=${path#tests/} ;;
    *) RANK=""; return ;;
  esac
  case "$rest" in
    engine/*/*) rest=${rest#engine/}; LAYER=engine/${rest%%/*} ;;
    barcode/qt/*) LAYER=barcode/qt ;;
    # The barcode tests cover the Qt raster writer too.
    barcode/*) if [[ $path == tests/* ]]; then LAYER=barcode/qt; else LAYER=barcode; fi ;;
    */*) LAYER=${rest%%/*} ;;
  esac
  rank_of_layer "$LAYER"
  [ -n "$RANK" ] || LAYER=""
}

# The headers Qt Widgets installs ("QLabel", "QDialog", ...), to tell them from QtGui's.
widgets_dir=""
for candidate in /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
  if [ -d "$candidate" ]; then
    widgets_dir=$candidate
    break
  fi
done
if [ -z "$widgets_dir" ]; then
  echo "check-layers: no Qt Widgets headers to tell Qt Widgets from the rest of Qt by" \
       "(tools/install-deps.sh); that rule is left out" >&2
fi

# Where a quoted include is found into TARGET, as the build's include paths give it.
resolve() {
  local from_dir=$1 name=$2 base
  TARGET=""
  for base in "$from_dir" src tests tests/engine; do
    if [ -f "$base/$name" ]; then
      TARGET=$base/$name
      return
    fi
  done
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  layer_of "$file"
  layer=$LAYER
  [ -n "$layer" ] || continue
  rank_of_layer "$layer"
  rank=$RANK
  dir=$(dirname "$file")
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      resolve "$dir" "${BASH_REMATCH[1]}"
      [ -n "$TARGET" ] || continue
      if [[ $TARGET == *_internal.h && $(dirname "$TARGET") != "$dir" ]]; then
        fail "$file:$line: $text (a private header of $(dirname "$TARGET"))"
      fi
      layer_of "$TARGET"
      [ -n "$LAYER" ] || continue
      if [ "$RANK" -gt "$rank" ]; then
        fail "$file:$line: $text ($layer includes $LAYER, a layer above it)"
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z0-9_/]*)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [ "$rank" -lt "$kQtRank" ]; then
        fail "$file:$line: $text (no Qt below report: $layer)"
      elif [ "$rank" -lt "$kWidgetsRank" ] &&
           { [[ $header == QtWidgets/* ]] ||
             { [ -n "$widgets_dir" ] && [ -f "$widgets_dir/$header" ]; }; }; then
        fail "$file:$line: $text (no Qt Widgets below ui, preview and designer: $layer)"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard -- 'src/*' 'tests/*' |
         grep -E '\.(h|cpp|inc|def)$')

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) against the layers" >&2
  exit 1
fi
echo "check-layers: the include graph follows the layers"
