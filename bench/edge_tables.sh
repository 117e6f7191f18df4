# shellcheck shell=bash
# Shared by the comparison scripts (sourced, not run): the cached edge
# tables of bench/gen_edges.py and the median of a column of figures.
# Needs $here (the source tree), $vpfbuild and $root (the cache folder).

# edge_table NAME MB ORDER: generated once (seed 42), moved into place whole,
# so that a run stopped midway or a second script at work never sees half
# a table.
edge_table() {
  [ -f "$root/$1/edx" ] && return 0
  local tmp; tmp=$(mktemp -d "$root/.gen.XXXXXX"); chmod 755 "$tmp"
  python3 "$here/bench/gen_edges.py" --vpfbuild "$vpfbuild" --out "$tmp" --mb "$2" --seed 42 \
    --order "$3" >/dev/null
  [ -f "$root/$1/edx" ] || { rm -rf "${root:?}/$1"; mv -T "$tmp" "$root/$1" 2>/dev/null || true; }
  rm -rf "$tmp"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
