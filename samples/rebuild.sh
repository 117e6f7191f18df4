#!/bin/sh
# Rebuilds the bundled sample tables from their sources in samples/src with
# the build tool vpfbuild:
#
#   samples/rebuild.sh [VPFBUILD [OUTPUT_DIRECTORY]]
#
# VPFBUILD defaults to build/default/tools/vpfbuild, the output directory to
# samples/ itself.  The same sources always give the same bytes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
vpfbuild=${1:-$here/../build/default/tools/vpfbuild}
out=${2:-$here}
mkdir -p "$out"
for table in edg txt lht; do
  "$vpfbuild" "$here/src/$table.def" "$here/src/$table.rows" "$out/$table"
done
