#!/usr/bin/env bash
# The Windows build's tests, run under Wine: cross-builds with tools/build-windows.sh, runs the
# test programs, then checks rotu.exe against the Linux rotu (build/, from tools/build.sh) on the
# independent fixture tables: the same readings, the same bytes after the same edits and index
# builds, indexes the Linux rotu finds clean, and record locks that hold across the two.
# Usage: tools/test-windows.sh [WINDOWS_BUILD_DIR]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}

wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
if [ -z "$wine" ]; then
  echo "test-windows: Wine is not installed (tools/install-deps.sh --windows)" >&2
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)

# A prefix of our own, kept between runs: creating one takes a while.
export WINEPREFIX=${ROTU_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/rotulan/wine64}
export WINEDEBUG=-all
export WINEARCH=win64
# No crash dialog or debugger: a crashing test program just fails.
export WINEDLLOVERRIDES="winedbg.exe=d"
# Wine passes command lines on in the locale's code set: UTF-8, as rotu expects them.
export LC_ALL=C.UTF-8
mkdir -p "$(dirname "$WINEPREFIX")"
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

tools/build-windows.sh "$dir"
ctest --test-dir "$dir" --output-on-failure -j2

# --- rotu.exe beside the Linux rotu -------------------------------------------------------------
linux_rotu=build/src/app/rotu/rotu
windows_rotu="$dir/src/app/rotu/rotu.exe"
if [ ! -x "$linux_rotu" ]; then
  echo "test-windows: no Linux rotu to compare with (tools/build.sh build)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; "$wineserver" -k >/dev/null 2>&1 || true' EXIT
mkdir "$work/win" "$work/lin"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Wine sees the machine's root as drive Z:.
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
win() { "$wine" "$windows_rotu" "$@"; }

fixtures=tests/fixtures/independent
for table in "$fixtures"/*.dbf; do
  name=$(basename "$table" .dbf)
  for ext in dbf dbt fpt mdx; do
    if [ -f "$fixtures/$name.$ext" ]; then
      cp "$fixtures/$name.$ext" "$work/win/"
      cp "$fixtures/$name.$ext" "$work/lin/"
    fi
  done
  w=$(winpath "$work/win/$name.dbf")
  l="$work/lin/$name.dbf"

  # The same reading.
  if ! cmp -s <(win dbf dump "$w" --json) <("$linux_rotu" dbf dump "$l" --json); then
    fail "$name: rotu.exe dumps the table differently"
  fi

  # The same edits and index builds give the same bytes.
  fields=$("$linux_rotu" dbf info "$l")
  tags=(--tag "CODIGO,F,F,CODIGO")
  for field in DESCRIP NOMBRE PRECIO IMPORTE; do
    if grep -q " $field " <<<"$fields"; then tags+=(--tag "$field,F,F,$field"); fi
  done
  memo=()
  if grep -q " NOTAS " <<<"$fields"; then memo=(--set "NOTAS=Añadido el mismo día en las dos estaciones"); fi
  for run in win lin; do
    if [ $run = win ]; then rotu=win; t=$w; else rotu=$linux_rotu; t=$l; fi
    $rotu dbf append "$t" --set CODIGO=Z9999 "${memo[@]}" >/dev/null &&
      $rotu dbf replace "$t" --recno 2 --set CODIGO=B0002 >/dev/null &&
      $rotu dbf delete "$t" --recno 3 >/dev/null &&
      $rotu index build "$t" "${tags[@]}" >/dev/null ||
      fail "$name: editing or indexing with the $run rotu failed"
  done
  for ext in dbf dbt fpt mdx; do
    if [ -f "$work/lin/$name.$ext" ] && ! cmp -s "$work/win/$name.$ext" "$work/lin/$name.$ext"; then
      fail "$name.$ext: rotu.exe wrote other bytes than the Linux rotu"
    fi
  done
  if [ "$("$linux_rotu" index check "$work/win/$name.dbf")" != clean ]; then
    fail "$name: the index rotu.exe built is not clean"
  fi
done

# A record lock taken by rotu.exe under Wine holds against the Linux rotu, and the other way
# round: both lock the same ranges of the same file.
table="$work/win/xbase_iii.dbf"
exec 3< <(win dbf lock "$(winpath "$table")" --recno 1 --hold 30)
holder=$!
read -r -t 30 line <&3 || line=""
if [ "$line" != locked ]; then
  fail "rotu.exe did not take the record lock ($line)"
elif [ "$("$linux_rotu" dbf replace "$table" --recno 1 --set CODIGO=L0001 2>&1)" != "Lock failed [Post]" ]; then
  fail "the Linux rotu replaced a record rotu.exe holds locked"
fi
kill "$holder" 2>/dev/null || true
exec 3<&-
"$wineserver" -k >/dev/null 2>&1 || true
coproc LINUX_HOLDER { "$linux_rotu" dbf lock "$table" --recno 2 --hold 30; }
read -r -t 30 line <&"${LINUX_HOLDER[0]}" || line=""
if [ "$line" != locked ]; then
  fail "the Linux rotu did not take the record lock ($line)"
elif [ "$(win dbf replace "$(winpath "$table")" --recno 2 --set CODIGO=W0002 2>&1)" != "Lock failed [Post]" ]; then
  fail "rotu.exe replaced a record the Linux rotu holds locked"
fi
kill "$LINUX_HOLDER_PID" 2>/dev/null || true

if [ "$failures" -ne 0 ]; then
  echo "rotu.exe against the Linux rotu: $failures failed" >&2
  exit 1
fi
echo "rotu.exe against the Linux rotu: every fixture table read, edited and indexed alike"
