#!/usr/bin/env bash
# The Python module's feature iteration against the C feature walk, on the
# database bench/gen_coverage.cpp writes, in one run: builds the bench
# preset's module, generator and walk, then runs bench/python_features.py
# with the interpreter the module is built for.  The database is cached in
# $VPFBENCH (default $TMPDIR/vpftable-bench).
#   bench/python_features.sh        RUNS: timed runs (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target vpf_feature_walk gen_coverage vpftable_python >/dev/null
python=$(sed -n 's/^VPF_MODULE_PYTHON:INTERNAL=//p' "$here/build/bench/CMakeCache.txt")
[ -n "$python" ] || { echo "the bench build has no Python module (see its configure output)" >&2; exit 2; }
PYTHONPATH=$here/build/bench/python exec "$python" "$here/bench/python_features.py" \
  --generator "$here/build/bench/bench/gen_coverage" --walk "$here/build/bench/bench/vpf_feature_walk"
