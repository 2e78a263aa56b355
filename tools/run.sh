#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DROTU_TESTS=OFF >/dev/null
rotu=build-release/src/app/rotu/rotu
demo=$(mktemp -d "${TMPDIR:-/tmp}/rotulan-demo-XXXXXX")
cp demo/*.dbf "$demo/"

echo "== The demo article table ($demo/articulos.dbf)"
"$rotu" dbf info "$demo/articulos.dbf"
"$rotu" dbf dump "$demo/articulos.dbf" --skip-deleted

echo
echo "== A label work table with the articles' structure, two labels for article 2"
"$rotu" dbf copy-structure "$demo/articulos.dbf" "$demo/etiquetas.dbf"
for copy in 1 2; do
  "$rotu" dbf append "$demo/etiquetas.dbf" --set CODIGO=2 --set REFERENCIA=8410000000146 \
    --set "DESCRIPCIO=Azúcar moreno de caña 1 kg" --set FAMILIA=10 --set PVP_EU=1.89
done
"$rotu" dbf dump "$demo/etiquetas.dbf"
echo
echo "demo folder: $demo"
