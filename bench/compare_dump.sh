#!/usr/bin/env bash
# End-to-end comparison of the dump programs against the speed-of-light
# dumps in ../shared/bench: builds the bench preset, then, for tabcoords and
# tabtext in turn, generates the tables (edges: seed 42; texts: seed 7; both
# byte orders; 10 and 100 MB unless sizes are given) and times each program
# against its reference, runs alternating.  The tables are cached in
# $VPFBENCH (default /tmp/vpfbench); RUNS sets the timed runs (default 5).
#   bench/compare_dump.sh [MB ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sticks=${VPF_BENCH_TOOLS:-$here/../shared/bench}
[ -x "$sticks/compare.sh" ] || { echo "no measuring sticks at $sticks (set VPF_BENCH_TOOLS)" >&2; exit 2; }
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabcoords tabtext >/dev/null
for program in tabcoords tabtext; do
  "$sticks/compare.sh" "$here/build/bench/programs/$program" "$@"
done
