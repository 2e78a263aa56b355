#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DROTU_TESTS=OFF >/dev/null
rotu=build-release/src/app/rotu/rotu
demo=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-demo-XXXXXX")

echo "== A new label work table in $demo"
"$rotu" dbf create "$demo/etiquetas.dbf" \
  --field CODIGO,N,6,0 --field DESCRIPCIO,C,40,0 --field PVP_EU,N,9,2 --field ALTA,D \
  --field NOTAS,M
"$rotu" dbf info "$demo/etiquetas.dbf"

echo
echo "== The bundled demo article table"
"$rotu" dbf info demo/articulos.dbf
"$rotu" dbf dump demo/articulos.dbf
