#!/usr/bin/env bash
# Times vpfinfo on a generated database of 1,000 tiles and 20 coverages
# (bench/make_database.py) against tabinfo --no-extent on the header tables
# vpfinfo reads, runs alternating (RUNS of each, default 11), and prints
# the median times and their ratio.
#
#   bench/compare_info.sh [BUILD_DIRECTORY]
#
# The build directory defaults to build/bench (cmake --preset bench &&
# cmake --build --preset bench); the database is cached in $VPFBENCH
# (default $TMPDIR/vpfbench or /tmp/vpfbench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/bench}
runs=${RUNS:-11}
root=${VPFBENCH:-${TMPDIR:-/tmp}/vpfbench}
source "$here/edge_tables.sh"
db=$root/database_1000x20
if [ ! -f "$db.tables" ]; then
  mkdir -p "$root"
  rm -rf "$db"
  python3 "$here/make_database.py" "$db"
fi
mapfile -t tables <"$db.tables"
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f\n", b - a}'
}
: >"$root/info.times"
: >"$root/tabinfo.times"
for _ in $(seq "$runs"); do
  seconds "$build/programs/vpfinfo" "$db" >>"$root/info.times"
  seconds "$build/programs/tabinfo" --no-extent "${tables[@]}" >>"$root/tabinfo.times"
done
info=$(median <"$root/info.times")
tab=$(median <"$root/tabinfo.times")
echo "vpfinfo: $info s, tabinfo --no-extent on its ${#tables[@]} header tables: $tab s," \
  "ratio $(awk -v a="$info" -v b="$tab" 'BEGIN {printf "%.2f", a / b}')"
