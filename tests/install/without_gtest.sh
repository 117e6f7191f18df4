#!/usr/bin/env bash
# Runs a command with GoogleTest out of reach, as on a machine that never
# had it: in a private mount namespace, the headers, CMake packages,
# libraries and pkg-config files of the installed GoogleTest packages are
# covered by empty ones.  Where no mount namespace can be made (a user
# without the privilege), the command runs as it is, and says so.
#
# usage: without_gtest.sh COMMAND...
set -euo pipefail

if [[ ${VPF_GTEST_HIDDEN:-} != 1 ]]; then
  if unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private env VPF_GTEST_HIDDEN=1 bash "$0" "$@"
  fi
  echo "without_gtest: no mount namespace here; GoogleTest is not hidden"
  exec "$@"
fi

empty_dir=$(mktemp -d)
empty_file=$(mktemp)
hidden=()
# The covers are taken off before the empty ones are removed.
uncover() {
  local i
  for ((i = ${#hidden[@]} - 1; i >= 0; i--)); do umount "${hidden[i]}"; done
  rm -rf "$empty_dir" "$empty_file"
}
trap uncover EXIT
for package in libgtest-dev libgmock-dev googletest; do
  while read -r path; do
    if [[ -d $path && $path =~ /(gtest|gmock|GTest|GMock|googletest|googlemock)$ ]]; then
      mount --bind "$empty_dir" "$path"
    elif [[ -f $path && $path =~ \.(a|so[.0-9]*|pc)$ ]]; then
      mount --bind "$empty_file" "$path"
    else
      continue
    fi
    hidden+=("$path")
  done < <(dpkg -L "$package" 2>/dev/null || true)
done
if [[ -e /usr/include/gtest/gtest.h ]]; then
  echo "without_gtest: /usr/include/gtest/gtest.h is still there" >&2
  exit 1
fi
echo "without_gtest: ${#hidden[@]} GoogleTest paths hidden"
"$@"
