#!/usr/bin/env bash
# Table.__geo_interface__ against tabdump --format geojson, on the
# generated edge table of 33 MB (about 100,000 rows; seed 42, both byte
# orders), in one run: builds the bench preset's module and tabdump, then
# runs bench/python_geojson.py with the interpreter the module is built
# for.  The tables (bench/gen_edges.py) are cached in $VPFBENCH (default
# $TMPDIR/vpftable-bench).
#   bench/python_geojson.sh [--mb MB]     RUNS: timed runs (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target tabdump vpftable_python vpfbuild >/dev/null
python=$(sed -n 's/^VPF_MODULE_PYTHON:INTERNAL=//p' "$here/build/bench/CMakeCache.txt")
[ -n "$python" ] || { echo "the bench build has no Python module (see its configure output)" >&2; exit 2; }
PYTHONPATH=$here/build/bench/python exec "$python" "$here/bench/python_geojson.py" \
  --vpfbuild "$here/build/bench/tools/vpfbuild" --tabdump "$here/build/bench/programs/tabdump" "$@"
