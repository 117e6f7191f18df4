#!/usr/bin/env bash
# The README's install of the Python module as on a fresh machine: the
# checkout's files copied aside, a venv that sees Debian's packages, then
# pip install --no-build-isolation ./python from the checkout's top, with no
# package index; the tests then run from the installed package, away from
# the sources.
#   python/tests/venv_install.sh [PYTHON]     (default /usr/bin/python3)
set -euo pipefail
python=${1:-/usr/bin/python3}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/checkout"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -cf - -T -) | tar -xf - -C "$work/checkout"
cd "$work/checkout"
"$python" -m venv --system-site-packages .venv
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 .venv/bin/pip install --no-build-isolation ./python

where=$(.venv/bin/python -c 'import vpftable; print(vpftable.__file__)')
case $where in
  "$work"/checkout/.venv/*) echo "vpftable imported from $where" ;;
  *) echo "vpftable came from $where, not from the venv" >&2; exit 1 ;;
esac
.venv/bin/python -m pytest -q -p no:cacheprovider python/tests
