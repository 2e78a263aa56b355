#!/usr/bin/env bash
# Installs the Debian package into this machine, uses the installed programs as a user would
# (demo data, a selection, shelf labels into a PDF whose barcodes decode; the program with
# windows starts offscreen), removes it and checks nothing of it is left.
# Usage: tests/package/install_test.sh dist/rotulan_VERSION_ARCH.deb
set -euo pipefail
deb=$(readlink -f "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root (CI runs as root)"
  exit 0
fi
fail() { echo "FAILED: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-install-XXXXXX")
trap 'rm -rf "$work"; dpkg --purge rotulan >/dev/null 2>&1 || true' EXIT
dpkg --purge rotulan >/dev/null 2>&1 || true

dpkg -i "$deb" >/dev/null || fail "dpkg -i $deb"
files=$(dpkg -L rotulan)
for f in /usr/bin/rotu /usr/bin/rotulan /usr/share/rotulan/Reportes/ESTANTERIA.QRP \
         /usr/share/rotulan/manual/indice.md /usr/share/rotulan/manual/screenshots/main_window.png \
         /usr/share/applications/es.rotulan.Rotulan.desktop \
         /usr/share/metainfo/es.rotulan.Rotulan.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/es.rotulan.Rotulan.svg \
         /usr/share/man/man1/rotu.1.gz /usr/share/man/man1/rotulan.1.gz; do
  [ -e "$f" ] || fail "$f is not installed"
done
sample_sum=$(md5sum < /usr/share/rotulan/Reportes/ESTANTERIA.QRP)

# A user of the installed programs: files go to the user's own folder.
export HOME="$work/home" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
cd "$work"
/usr/bin/rotu --version | grep -q '^rotu [0-9]' || fail "rotu --version"
/usr/bin/rotulan --version | grep -q '^rotulan [0-9]' || fail "rotulan --version"
/usr/bin/rotu --help 2>&1 >/dev/null | grep -q "$HOME/.local/share/rotulan/ (the user's own folder)" \
  || fail "rotu --help does not name the user's folder"
/usr/bin/rotu demo-data "$work/datos" --articles 60 >/dev/null
/usr/bin/rotu select articles --folder "$work/datos" --mode family --from 3 --to 3 --copies 2 \
  >/dev/null
out=$(/usr/bin/rotu labels --folder "$work/datos" --layout ESTANTERIA.QRP --table TB_ARTICULOS \
        --filtered --pdf "$work/labels.pdf")
labels=$(echo "$out" | sed -n 's/^\([0-9]*\) labels.*/\1/p')
[ -n "$labels" ] && [ "$labels" -gt 0 ] || fail "rotu labels printed: $out"
[ -f "$HOME/.local/share/rotulan/Reportes/ESTANTERIA.QRP" ] || fail "the user's layouts were not seeded"
[ "$(md5sum < /usr/share/rotulan/Reportes/ESTANTERIA.QRP)" = "$sample_sum" ] \
  || fail "the installed sample layout was changed"
# Every reference of the work table decodes from the pages (zbar reports a symbol once per page,
# however many copies of it the page holds).
pdftoppm -r 150 -png "$work/labels.pdf" "$work/page" 2>/dev/null
decoded=$(for p in "$work"/page-*.png; do zbarimg -q --raw "$p" 2>/dev/null || true; done | sort -u)
expected=$(/usr/bin/rotu dbf dump "$work/datos/repor_art.dbf" --json |
           sed -n 's/.*"REFERENCIA": "\([0-9]*\)".*/\1/p' | sort -u)
[ -n "$expected" ] && [ "$decoded" = "$expected" ] \
  || fail "decoded [$decoded], the work table holds [$expected]"

# The program with windows starts (offscreen) and keeps running until it is stopped.
status=0
timeout 5 /usr/bin/rotulan >"$work/rotulan.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/rotulan.log"; fail "rotulan ended with $status"; }
[ -d "$HOME/.local/share/rotulan/Reportes" ] || fail "rotulan made no user folder"

cd /
dpkg --purge rotulan >/dev/null || fail "dpkg --purge"
left=""
while IFS= read -r f; do
  [ -n "$f" ] && [ -e "$f" ] && [ ! -d "$f" ] && left="$left $f"
done <<< "$files"
for d in /usr/share/rotulan /usr/share/doc/rotulan; do
  [ -e "$d" ] && left="$left $d"
done
[ -z "$left" ] || fail "left behind after removal:$left"
echo "package installed, used ($labels labels printed and decoded) and removed cleanly: $(basename "$deb")"
