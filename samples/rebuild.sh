#!/bin/sh
# Rebuilds the bundled sample tables and the sample database from their
# sources in samples/src with the build tool vpfbuild:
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

# The sample database: each table of samples/src/db/PATH.def and .rows
# becomes db/PATH, in the same directories.
rm -rf "$out/db"
(cd "$here/src/db" && find . -name '*.def' | LC_ALL=C sort) | while read -r def; do
  path=${def#./}
  path=${path%.def}
  mkdir -p "$out/db/$(dirname "$path")"
  "$vpfbuild" "$here/src/db/$path.def" "$here/src/db/$path.rows" "$out/db/$path"
done
# The untiled library as an ISO 9660 disc gives it: upper-case names, and
# every file with its version suffix (and a '.' when it has no extension).
find "$out/db/OVERVIEW" -type f | LC_ALL=C sort | while read -r file; do
  case ${file##*/} in
    *.*) mv "$file" "$file;1" ;;
    *) mv "$file" "$file.;1" ;;
  esac
done
