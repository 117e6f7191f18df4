#!/usr/bin/env bash
# The Python module's whole-column read against the C row walk, on the
# generated edge tables (seed 42, both byte orders; 100 MB unless sizes
# are given), in one run: builds the bench preset's module and row walk,
# then runs bench/python_column.py with the interpreter the module is
# built for.  The tables (bench/gen_edges.py) are cached in $VPFBENCH
# (default $TMPDIR/vpftable-bench).
#   bench/python_column.sh [MB ...]       RUNS: timed runs (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target vpf_row_walk vpftable_python vpfbuild >/dev/null
python=$(sed -n 's/^VPF_MODULE_PYTHON:INTERNAL=//p' "$here/build/bench/CMakeCache.txt")
[ -n "$python" ] || { echo "the bench build has no Python module (see its configure output)" >&2; exit 2; }
PYTHONPATH=$here/build/bench/python exec "$python" "$here/bench/python_column.py" \
  --vpfbuild "$here/build/bench/tools/vpfbuild" --walk "$here/build/bench/bench/vpf_row_walk" "$@"
