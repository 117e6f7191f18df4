#!/usr/bin/env bash
# tabdump and tabinfo against tabcoords on generated edge tables: builds the
# bench preset, generates the tables (bench/gen_edges.py, seed 42, both
# byte orders; 100 MB unless sizes are given, and 1 MB for the memory
# comparison), cached in $VPFBENCH (default $TMPDIR/vpftable-bench).
# Runs alternate: tabcoords, tabdump --format csv, tabdump --format geojson,
# tabinfo (with the extent), each to /dev/null, RUNS times (default 5); then
# prints the median times, the medians of the ratios to tabcoords' run
# beside each, and the peak resident memory (GNU time) of every format on
# the 1 MB and the largest table.
#   bench/compare_tools.sh [MB ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
command -v /usr/bin/time >/dev/null || { echo "GNU time is needed (Debian: time)" >&2; exit 2; }
sizes=${*:-100}
runs=${RUNS:-5}
root=${VPFBENCH:-${TMPDIR:-/tmp}/vpftable-bench}
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabcoords tabdump tabinfo vpfbuild >/dev/null
bin=$here/build/bench/programs
vpfbuild=$here/build/bench/tools/vpfbuild
mkdir -p "$root"
work=$(mktemp -d "$root/.tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/edge_tables.sh
source "$here/bench/edge_tables.sh"

seconds() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N); echo $(( t1 - t0 )); }
peak() { { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -n 1; }

names=(coords csv geojson info)
command_of() {
  case $1 in
    coords) echo "$bin/tabcoords" ;;
    csv) echo "$bin/tabdump --format csv" ;;
    geojson) echo "$bin/tabdump --format geojson" ;;
    info) echo "$bin/tabinfo" ;;
  esac
}
summary=""
for mb in $sizes; do
  for order in L M; do
    name=e$mb$order
    edge_table "$name" "$mb" "$order"
    tab=$root/$name/edg
    for n in "${names[@]}"; do : >"$work/$n"; done
    for n in "${names[@]}"; do $(command_of "$n") "$tab" >/dev/null; done   # warm-up
    for _ in $(seq "$runs"); do
      for n in "${names[@]}"; do
        # shellcheck disable=SC2046 # the command and its options
        seconds $(command_of "$n") "$tab" >>"$work/$n"
      done
    done
    line="$name:"
    for n in csv geojson info; do
      paste "$work/$n" "$work/coords" | awk '{printf "%.4f\n", $1 / $2}' >"$work/$n.ratio"
      ratio=$(median <"$work/$n.ratio")
      line="$line $n $(median <"$work/$n" | awk '{printf "%.3f", $1 / 1e9}') s (${ratio}x)"
      summary="$summary $name/$n:${ratio}x"
    done
    echo "$line, tabcoords $(median <"$work/coords" | awk '{printf "%.3f", $1 / 1e9}') s"
  done
done
echo "ratio to tabcoords:$summary"

# Peak memory of every format, on 1 MB and on the largest table.
largest=$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -n 1)
edge_table e1L 1 L
for mb in 1 "$largest"; do
  tab=$root/e${mb}L/edg
  line="peak KiB e${mb}L: tabcoords $(peak "$bin/tabcoords" "$tab")"
  for format in text csv jsonl geojson; do
    line="$line, $format $(peak "$bin/tabdump" --format "$format" "$tab")"
  done
  echo "$line, tabinfo $(peak "$bin/tabinfo" "$tab")"
done
