#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled demo data, without a
# display: a data folder with the article file, a selection of articles copied into the label
# work table, and the shelf-label layout printed from it to a PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DROTU_TESTS=OFF >/dev/null
rotu=build-release/src/app/rotu/rotu
export QT_QPA_PLATFORM=offscreen
data=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-demo-XXXXXX")
cp demo/articulos.dbf "$data/datos_a.dbf"
cp layouts/ESTANTERIA.QRP "$data/"

echo "== The POS article file ($data/datos_a.dbf)"
"$rotu" dbf dump "$data/datos_a.dbf"

echo
echo "== The selection: three labels for each live article in stock, in the label work table"
"$rotu" dbf copy-structure "$data/datos_a.dbf" "$data/repor_art.dbf" >/dev/null
trim() { local s="$1"; s="${s#"${s%%[! ]*}"}"; printf '%s' "${s%"${s##*[! ]}"}"; }
# Tab-separated columns, the empty ones included (a tab in IFS would merge them).
"$rotu" dbf dump "$data/datos_a.dbf" --skip-deleted --filter 'EXISTENCIA > 0' | tail -n +2 |
  tr '\t' '\037' |
  while IFS=$'\037' read -r _recno _deleted codigo referencia descripcion familia existencia pvp; do
    for _copy in 1 2 3; do
      "$rotu" dbf append "$data/repor_art.dbf" --set "CODIGO=$(trim "$codigo")" \
        --set "REFERENCIA=$(trim "$referencia")" --set "DESCRIPCIO=$(trim "$descripcion")" \
        --set "FAMILIA=$(trim "$familia")" --set "EXISTENCIA=$(trim "$existencia")" \
        --set "PVP_EU=$(trim "$pvp")" >/dev/null
    done
  done
"$rotu" dbf dump "$data/repor_art.dbf"

echo
echo "== Shelf labels (ESTANTERIA.QRP) from the work table, from the 4th label of the sheet"
"$rotu" labels --folder "$data" --layout "$data/ESTANTERIA.QRP" --table TB_ARTICULOS --filtered \
  --first 4 --pdf "$data/etiquetas.pdf"
echo
echo "labels: $data/etiquetas.pdf"
