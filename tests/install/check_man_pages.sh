#!/usr/bin/env bash
# The manual pages render without a warning from groff (all warnings on)
# or from man.
# usage: check_man_pages.sh GROFF PAGE...
set -uo pipefail

groff=$1
shift
status=0
for page in "$@"; do
  warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
  if command -v man >/dev/null; then
    warnings+=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  fi
  if [[ -n $warnings ]]; then
    echo "FAIL: $page"$'\n'"$warnings"
    status=1
  else
    echo "ok: $page"
  fi
done
exit $status
