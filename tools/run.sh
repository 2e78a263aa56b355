#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on demo data, without a display:
# a POS data folder (articles, references, customers, suppliers, their indexes and a scanner
# collector's file), a selection of articles copied into the label work table, and the
# shelf-label layout printed from it to a PDF; then address labels for the customers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DROTU_TESTS=OFF >/dev/null
rotu=build-release/src/app/rotu/rotu
export QT_QPA_PLATFORM=offscreen
data=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-demo-XXXXXX")

echo "== A POS data folder in $data"
"$rotu" demo-data "$data" --articles 120

echo
echo "== Articles of family 3 in stock, two labels each, into the label work table"
"$rotu" select articles --folder "$data" --mode family --from 3 --to 3 --stock positive \
  --copies 2
"$rotu" dbf dump "$data/repor_art.dbf" | cut -f1,3,5,7,26 | head -12

echo
echo "== Shelf labels (ESTANTERIA.QRP) from the work table, from the 4th label of the sheet"
"$rotu" labels --folder "$data" --layout ESTANTERIA.QRP --table TB_ARTICULOS --filtered \
  --first 4 --pdf "$data/etiquetas.pdf"

echo
echo "== Address labels (DIRECCIONES.QRP) for the customers"
"$rotu" labels --folder "$data" --layout DIRECCIONES.QRP --table TB_CLIENTES \
  --pdf "$data/direcciones.pdf"

echo
echo "labels:    $data/etiquetas.pdf"
echo "addresses: $data/direcciones.pdf"

# The program with windows, on the same demo data: its configuration beside it names the folder.
app=build-release/src/app/rotulan
printf '[Datos]\r\nUbicacion Datos=%s\r\n' "$data" > "$app/ROTU.INI"
echo
echo "== The program with windows (rotulan), configured for this demo folder"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "start it with:  $app/rotulan"
else
  echo "no display here; on a desktop start it with:  $app/rotulan"
  echo "(tools/screenshots.sh renders its windows into docs/screenshots/ without a display)"
fi
