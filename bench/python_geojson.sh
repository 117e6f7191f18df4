#!/usr/bin/env bash
# Table.__geo_interface__ against tabdump --format geojson, on the
# generated edge table of 100,000 rows (seed 42, both byte orders), in one
# run: builds the bench preset's module and tabdump, then runs
# bench/python_geojson.py with the interpreter the module is built for.
# The tables are cached in $VPFBENCH (default /tmp/vpfbench).
#   bench/python_geojson.sh [--rows N]     RUNS: timed runs (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sticks=${VPF_BENCH_TOOLS:-$here/../shared/bench}
[ -x "$sticks/build.sh" ] || { echo "no measuring sticks at $sticks (set VPF_BENCH_TOOLS)" >&2; exit 2; }
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabdump vpftable_python >/dev/null
python=$(sed -n 's/^VPF_MODULE_PYTHON:INTERNAL=//p' "$here/build/bench/CMakeCache.txt")
[ -n "$python" ] || { echo "the bench build has no Python module (see its configure output)" >&2; exit 2; }
PYTHONPATH=$here/build/bench/python exec "$python" "$here/bench/python_geojson.py" \
  --tools "$("$sticks/build.sh")" --tabdump "$here/build/bench/programs/tabdump" "$@"
