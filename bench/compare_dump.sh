#!/usr/bin/env bash
# End-to-end comparison of tabcoords against the speed-of-light dumper in
# ../shared/bench: builds the release preset, then generates the edge tables
# (seed 42, both byte orders; 10 and 100 MB unless sizes are given) and times
# the two.  The tables are cached in $VPFBENCH (default /tmp/vpfbench).
#   bench/compare_dump.sh [MB ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sticks=${VPF_BENCH_TOOLS:-$here/../shared/bench}
[ -x "$sticks/compare.sh" ] || { echo "no measuring sticks at $sticks (set VPF_BENCH_TOOLS)" >&2; exit 2; }
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabcoords tabtext >/dev/null
"$sticks/compare.sh" "$here/build/bench/programs/tabcoords" "$@"
