#!/usr/bin/env bash
# A shared vpftable library exports exactly what its public headers
# (vpftable.h, vpfhandle.h) declare with VPFTABLE_API and VPFHANDLE_API:
# nothing internal, nothing of the test seams, nothing missing.
# usage: check_exports.sh NM LIBRARY HEADER...
set -euo pipefail

nm=$1 library=$2
shift 2
headers=("$@")

# The declared names: the last identifier before the '(' of a function or
# the ';' of a variable, after each VPFTABLE_API or VPFHANDLE_API.
declared=$(for header in "${headers[@]}"; do grep -v '^#' "$header" | tr '\n' ' '; done |
  grep -oE 'VPF(TABLE|HANDLE)_API[^;(]*' |
  sed -E 's/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *$/\1/' | sort -u)
# A sanitized build adds symbols of its own instrumentation (ASan's ODR
# indicators beside every exported variable, for one); they are not the
# library's.  Nor are the C++ library's own objects that an unoptimised
# build keeps as unique symbols in namespace std (nm's "u", which the
# C++ headers give default visibility: std::ranges' customisation points).
exported=$("$nm" -D --defined-only "$library" |
  awk '!($(NF-1) == "u" && $NF ~ /^_ZN?St/) {print $NF}' |
  grep -vE '^(__odr_asan\.|__asan_|__ubsan_|__sanitizer_|__sancov_)' | sort -u)

[[ -n $declared ]] || { echo "FAIL: no API declarations in ${headers[*]}"; exit 1; }
status=0
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [[ -n $extra ]]; then
  echo "FAIL: exported but not declared in the public headers:"$'\n'"$extra"
  status=1
fi
if [[ -n $missing ]]; then
  echo "FAIL: declared in the public headers but not exported:"$'\n'"$missing"
  status=1
fi
((status == 0)) && echo "ok: $(wc -l <<<"$exported") symbols, all declared in the public headers"
exit $status
