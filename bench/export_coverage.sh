#!/usr/bin/env bash
# vpfexport on coverages of gen_coverage: its speed against tabdump's
# GeoJSON of the same edge tables, GeoPackage against GeoJSON Lines, 8 jobs
# against 1, and the peak memory as the edges grow.
#
#     bench/export_coverage.sh [BUILD_DIR] [SIZES...]
#
# BUILD_DIR is a build with the benchmarks (cmake --preset bench; default
# build/bench); SIZES are the vertices an edge, which set the size of the
# edge tables of an 8 x 8 tile coverage of 20 x 20 cells (default 14 64
# 640: about 10 MB, 45 MB and 440 MB of edges; 1500 gives about 1 GB).
# The coverages are made once under ${TMPDIR:-/tmp}/vpf-export-bench.
# Each figure is the median of three runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
shift || true
sizes=("$@")
[ $# -eq 0 ] && sizes=(14 64 640)
root=${TMPDIR:-/tmp}/vpf-export-bench
mkdir -p "$root"
vpfexport=$build/programs/vpfexport
tabdump=$build/programs/tabdump
gen=$build/bench/gen_coverage
for tool in "$vpfexport" "$tabdump" "$gen"; do
  [ -x "$tool" ] || { echo "no $tool: build with cmake --preset bench" >&2; exit 1; }
done

# seconds and peak KB of a command, as "S KB"
measure() {
  /usr/bin/time -f "%e %M" -o "$root/time.txt" "$@" >/dev/null 2>&1
  cat "$root/time.txt"
}
median_of() {  # median_of COLUMN COMMAND...: the median of three runs
  local column=$1; shift
  for _ in 1 2 3; do measure "$@" | cut -d' ' -f"$column"; done |
    sort -n | sed -n 2p
}

printf '%-8s %8s %8s %8s %8s %8s %8s %8s %8s\n' vertices "edges MB" tabdump "seq j1" \
  "gpkg j1" "seq j8" "gpkg j8" "KB j1" "KB j8"
for v in "${sizes[@]}"; do
  db=$root/cov-$v
  [ -d "$db" ] || "$gen" --out "$db" --tiles 8 --cells 20 --vertices "$v"
  mapfile -t edges < <(find "$db/grid/hydro" -name edg | sort)
  mb=$(du -cm "${edges[@]}" | tail -1 | cut -f1)
  t_dump=$(median_of 1 bash -c 'for e in "${@:1}"; do "$0" --format geojson "$e"; done' \
    "$tabdump" "${edges[@]}")
  seq1=$(median_of 1 "$vpfexport" -q -j 1 --format geojsonseq --class landa,lakea "$db")
  seq8=$(median_of 1 "$vpfexport" -q -j 8 --format geojsonseq --class landa,lakea "$db")
  gp1=$(median_of 1 "$vpfexport" -q -j 1 --format gpkg -o "$root/out.gpkg" --class landa,lakea "$db")
  gp8=$(median_of 1 "$vpfexport" -q -j 8 --format gpkg -o "$root/out.gpkg" --class landa,lakea "$db")
  kb1=$(median_of 2 "$vpfexport" -q -j 1 --format geojsonseq --class landa,lakea "$db")
  kb8=$(median_of 2 "$vpfexport" -q -j 8 --format gpkg -o "$root/out.gpkg" --class landa,lakea "$db")
  printf '%-8s %8s %8s %8s %8s %8s %8s %8s %8s\n' "$v" "$mb" "$t_dump" "$seq1" "$gp1" "$seq8" \
    "$gp8" "$kb1" "$kb8"
done
rm -f "$root/out.gpkg" "$root/time.txt"
