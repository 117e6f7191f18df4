#!/usr/bin/env bash
# Eight tables read by eight Python threads at once against one thread
# doing the same in turn (bench/python_threads.py): builds the bench
# preset's module and vpfbuild, then runs the script with the interpreter
# the module is built for.  The generated edge tables (20 MB unless a size
# is given) are cached in $VPFBENCH (default $TMPDIR/vpftable-bench).
#   bench/python_threads.sh [MB]       RUNS: timed runs (default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset bench -S "$here" >/dev/null
cmake --build "$here/build/bench" --target vpftable_python vpfbuild >/dev/null
python=$(sed -n 's/^VPF_MODULE_PYTHON:INTERNAL=//p' "$here/build/bench/CMakeCache.txt")
[ -n "$python" ] || { echo "the bench build has no Python module (see its configure output)" >&2; exit 2; }
PYTHONPATH=$here/build/bench/python exec "$python" "$here/bench/python_threads.py" \
  --vpfbuild "$here/build/bench/tools/vpfbuild" "$@"
