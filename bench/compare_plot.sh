#!/usr/bin/env bash
# tabplot against tabcoords on the same edge tables: builds both with the
# bench preset, generates the edge tables with bench/gen_edges.py: seed 42,
# both byte orders, 100 MB unless sizes are given, cached in $VPFBENCH
# (default $TMPDIR/vpftable-bench).  Runs alternate, tabcoords then tabplot, RUNS times each
# (default 5), both to /dev/null; prints the median times, the median of
# the pairwise ratios, the picture's size and both programs' peak memory
# (GNU time).
#   bench/compare_plot.sh [MB ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabcoords tabplot vpfbuild >/dev/null
coords=$here/build/bench/programs/tabcoords
plot=$here/build/bench/programs/tabplot
vpfbuild=$here/build/bench/tools/vpfbuild
root=${VPFBENCH:-${TMPDIR:-/tmp}/vpftable-bench}
runs=${RUNS:-5}
sizes=${*:-100}
mkdir -p "$root"
work=$(mktemp -d "$root/.plot.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/edge_tables.sh
source "$here/bench/edge_tables.sh"
if [ -n "${EPOCHREALTIME:-}" ]; then
  stamp() { printf -v "$1" '%s000' "${EPOCHREALTIME/[.,]/}"; }
else
  stamp() { printf -v "$1" '%s' "$(date +%s%N)"; }
fi

summary=""
for mb in $sizes; do
  for order in L M; do
    name=e$mb$order
    edge_table "$name" "$mb" "$order"
    tab=$root/$name/edg
    "$plot" "$tab" -o "$work/picture.svg"
    svg_bytes=$(stat -c %s "$work/picture.svg")
    : > "$work/a"; : > "$work/b"; : > "$work/r"
    "$coords" "$tab" >/dev/null; "$plot" "$tab" >/dev/null   # warm-up
    for _ in $(seq "$runs"); do
      stamp t0; "$coords" "$tab" >/dev/null; stamp t1; "$plot" "$tab" >/dev/null; stamp t2
      echo $(( t1 - t0 )) >> "$work/a"; echo $(( t2 - t1 )) >> "$work/b"
      awk -v a=$(( t1 - t0 )) -v b=$(( t2 - t1 )) 'BEGIN {printf "%.4f\n", b / a}' >> "$work/r"
    done
    a=$(median < "$work/a"); b=$(median < "$work/b"); r=$(median < "$work/r")
    coords_rss=$( { env time -f '%M' "$coords" "$tab" >/dev/null; } 2>&1 | tail -n 1)
    plot_rss=$( { env time -f '%M' "$plot" "$tab" >/dev/null; } 2>&1 | tail -n 1)
    awk -v m="$name" -v a="$a" -v b="$b" -v r="$r" -v s="$svg_bytes" -v ck="$coords_rss" \
      -v pk="$plot_rss" 'BEGIN {printf "%s: tabcoords %.3f s, tabplot %.3f s, ratio %s, picture %d bytes, peak %s KiB and %s KiB\n", m, a / 1e9, b / 1e9, r, s, ck, pk}'
    summary="$summary $name:${r}x/${svg_bytes}B/${plot_rss}KiB"
  done
done
echo "ratio tabplot/tabcoords, picture and peak:$summary"
